/*
 * Builds the settings form at fixed pixel positions from two tables. The group boxes come first
 * because the controls are placed inside them; then each row of kPlaces is looked up in the
 * preference table, which decides its kind, its radio group and its starting value. Limits on the
 * edits, labels, the dividing line and two extra buttons follow. The returned SettingsControls
 * gives access to the controls by preference name, while the Qt parents own them, so its pointers
 * are good only as long as the form lives.
 */
#include "settings/SettingsLayout.h"

#include "controls/Artwork.h"

#include "storage/PreferenceTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <array>

namespace vimbra {

namespace {

constexpr int kHintMs = 10000;
constexpr int kRow = 17; // height of a check box or radio button

// Form is -1 so that the real boxes count from 0 and index both kBoxes and the array of built
// boxes. Their order must match the rows of kBoxes, or captions and contents part ways.
enum Box { Form = -1, Context, Resizing, Quality, Naming, Folder, BoxCount };

struct BoxPlace {
    const char* caption;
    int x, y, w, h;
};

constexpr std::array<BoxPlace, BoxCount> kBoxes{{
    {"Enable Context-Menu for:", 6, 4, 160, 42},
    {"Image Resizing", 6, 50, 160, 148},
    {"Quality (All Modes)", 170, 4, 226, 134},
    {"Naming Options (stored captures)", 400, 4, 295, 206},
    {"Capture Folder Options", 400, 214, 295, 76},
}};

// One preference control: caption, place inside its box, hint.
struct Place {
    // Used three ways: to find the preference, as the key in SettingsControls and as the widget's
    // object name. Renaming it here alone breaks the lookup.
    const char* control;
    const char* caption; // "" for edits
    int box;
    // Measured from the corner of the box, or of the form for Form. The height is not given, since
    // it follows from the kind of control.
    int x, y, w;
    const char* hint;
};

// The size must equal the number of rows: too many do not compile, too few leave rows of null
// pointers that the loop would read. Widgets are made in this order, which is also Qt's default
// Tab order.
constexpr std::array<Place, 36> kPlaces{{
    {"ContextVimbra", "Vimbra", Context, 8, 17, 70, ""},
    {"ContextKorvel", "Korvel", Context, 82, 17, 70, ""},
    {"SizeOriginal", "Original Size", Resizing, 8, 18, 148, ""},
    {"Size800", "Max Width 800", Resizing, 8, 37, 148, ""},
    {"Size1200", "Max Width 1200", Resizing, 8, 56, 148, ""},
    {"Size1600", "Max Width 1600", Resizing, 8, 75, 148, ""},
    {"SizeResizeIf", "Resize only if filesize >", Resizing, 8, 100, 148, ""},
    {"SizeResizeKB", "", Resizing, 26, 121, 50, ""},
    {"QPNG", "PNG (best quality)", Quality, 8, 18, 212, ""},
    {"QJpeg100", "Jpeg 100%", Quality, 8, 37, 212, ""},
    {"QJpeg85", "Jpeg 85%", Quality, 8, 56, 212, ""},
    {"QLower", "Lower towards Jpeg 85% if filesize >", Quality, 8, 81, 214, ""},
    {"QSize", "", Quality, 26, 102, 50, ""},
    {"OptCopyToClipboard", "Copy to clipboard after upload", Form, 178, 146, 216, ""},
    {"OptLaunchInBrowser", "Launch in browser after upload", Form, 178, 165, 216, ""},
    {"OptCloseApp", "Close app after upload", Form, 178, 184, 216, ""},
    {"OptUsePrimaryMonitor", "Use only Primary Monitor", Form, 178, 203, 216,
     "Limit captures to the primary monitor. This will be much faster if you have dual "
     "monitors"},
    {"OptCheckNewVersion", "Check for new version on startup", Form, 178, 222, 216, ""},
    {"OptEnableLogging", "Enable auto-logging", Form, 178, 241, 216,
     "Log everything you upload, with url etc"},
    {"AppNaming", "Use window title if available", Naming, 8, 16, 280, "Use the window tittle + #"},
    {"MPCFix", "MPC Fix", Naming, 24, 34, 84, "Remove \" - Media Player Classic\" if found"},
    {"RemoveExt", "Remove .avi etc", Naming, 112, 34, 170,
     "Remove filename extensions from the name"},
    {"DateNaming", "Include Date / Time", Naming, 8, 60, 280, "Use Date and Time"},
    {"Regional", "Use Regional Settings", Naming, 8, 78, 280,
     "Use Regional Settings defined in Control Panel"},
    {"Japanese", "Use YYYY/MM/DD - HH.MM.SS", Naming, 8, 95, 280,
     "Use Japanese Format\nExample: 2006-08-14 - 16.20.05"},
    {"European", "Use DD/MM/YYYY - HH.MM.SS", Naming, 8, 112, 280,
     "Use European Format\nExample 14-08-2006 - 16.20.05"},
    {"American", "Use MM/DD/YYYY - HH.MM.SS", Naming, 8, 129, 280,
     "Use American Format\nExample 08-14-2006 - 16.20.05"},
    {"DateSeparator", "", Naming, 104, 147, 24, ""},
    {"OptUseAlpha", "Alpha name for months", Naming, 8, 168, 154,
     "Use month names instead of numbers (January, February..)\nThe names language are based "
     "on Regional Settings"},
    {"OptUseAlphaShort", "Short naming for months", Naming, 8, 185, 154,
     "If using names for months, use their short versions (Jan, Feb, Mar..)"},
    {"OptUseAMPM", "Use am/pm", Naming, 162, 168, 128,
     "This is useful for Regional Settings on American time"},
    {"OptUseMs", "Include milliseconds", Naming, 162, 185, 128,
     "Include milliseconds after the time, 0-999\nIf disabled, they will be added in case of "
     "more\nthan 1 screenshot in the same second range"},
    {"UseCustomFolder", "Use Custom Folder", Folder, 8, 16, 280, ""},
    {"FolderEdit", "", Folder, 8, 34, 254, ""},
    {"UseAppFolder", "Use Application Data Folder", Folder, 8, 56, 280, ""},
    // In the free space under the left and middle columns.
    {"OptEditCaptures", "Edit captures before they are handed on", Form, 8, 266, 386,
     "Open every capture in the editor (arrows, text, numbers, pixelate, crop) before it is\n"
     "stored or uploaded: Done hands it on, Cancel drops it"},
}};

QString Text(const char* s) {
    return QString::fromUtf8(s);
}

// An empty hint sets no tooltip at all; the others stay up for 10 seconds.
void Hint(QWidget& w, const char* hint) {
    if (*hint == '\0')
        return;
    w.setToolTip(Text(hint));
    w.setToolTipDuration(kHintMs);
}

QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, QPoint at) {
    auto* label = new QLabel(Text(caption), parent);
    label->setObjectName(Text(name));
    // No layout sizes the label, so it takes the size of its caption here.
    label->adjustSize();
    label->move(at);
    return label;
}

} // namespace

SettingsControls BuildSettingsLayout(QWidget& form) {
    std::array<QWidget*, BoxCount> boxes{};
    for (int i = 0; i < BoxCount; ++i) {
        const BoxPlace& b = kBoxes[static_cast<std::size_t>(i)];
        auto* box = new QGroupBox(Text(b.caption), &form);
        box->setGeometry(b.x, b.y, b.w, b.h);
        boxes[static_cast<std::size_t>(i)] = box;
    }

    SettingsControls c;
    for (const Place& p : kPlaces) {
        // Every control in kPlaces needs its entry in the preference table; def is used from here
        // on as present.
        const PrefDef* def = FindPreference(Text(p.control));
        Q_ASSERT(def != nullptr);
        QWidget* parent = p.box == Form ? &form : boxes[static_cast<std::size_t>(p.box)];
        // Only the exact text "true" switches a check box or radio button on. An edit takes
        // laidOut as its text instead.
        const bool on = QLatin1String(def->laidOut) == QLatin1String("true");
        QWidget* w = nullptr;
        switch (def->kind) {
        case PrefKind::Check: {
            auto* box = new QCheckBox(Text(p.caption), parent);
            box->setChecked(on);
            c.buttons.insert(Text(p.control), box);
            w = box;
            break;
        }
        case PrefKind::Radio: {
            auto* radio = new QRadioButton(Text(p.caption), parent);
            // A reference into the map: the first radio of a group finds a null entry and stores
            // the new group there, and later ones find it. Named groups decide which radios
            // exclude each other, whatever box they sit in.
            QButtonGroup*& group = c.radioGroups[Text(def->group)];
            if (group == nullptr)
                group = new QButtonGroup(&form);
            group->addButton(radio);
            // Set after joining the group, so the group's exclusion applies: if two were laid out
            // as on, the later row would win.
            radio->setChecked(on);
            c.buttons.insert(Text(p.control), radio);
            w = radio;
            break;
        }
        case PrefKind::Text: {
            auto* edit = new QLineEdit(Text(def->laidOut), parent);
            c.edits.insert(Text(p.control), edit);
            w = edit;
            break;
        }
        }
        w->setObjectName(Text(p.control));
        // For example, ContextVimbra at 8, 17 in a box at 6, 4 lands at 14, 21 on the form. Edits
        // are 20 high, the rest 17.
        w->setGeometry(p.x, p.y, p.w, def->kind == PrefKind::Text ? 20 : kRow);
        Hint(*w, p.hint);
    }

    // Edits: sizes in KB take digits only; the date separator is one character.
    const auto digits = QRegularExpression(QStringLiteral("[0-9]*"));
    // The pattern also matches nothing at all, so an emptied edit is accepted and whoever reads it
    // must expect an empty text. These lookups by name rely on the rows of kPlaces.
    for (const char* name : {"SizeResizeKB", "QSize"})
        c.edits.value(Text(name))->setValidator(new QRegularExpressionValidator(digits, &form));
    c.edits.value(QStringLiteral("DateSeparator"))->setMaxLength(1);
    QLineEdit* folder = c.edits.value(QStringLiteral("FolderEdit"));
    // The folder cannot be typed, and this edit and the short month names start disabled whatever
    // the preference table holds; nothing here enables them.
    folder->setReadOnly(true);
    folder->setEnabled(false);
    c.buttons.value(QStringLiteral("OptUseAlphaShort"))->setEnabled(false);

    // The edit before it spans 26 to 76, so 80 leaves a gap of 4; starting 3 lower than the edit
    // lines up the texts. Label2 and Label3 use the same drop.
    AddLabel(boxes[Resizing], "Label1", "KB", QPoint(80, 124));
    AddLabel(boxes[Quality], "Label2", "KB", QPoint(80, 105));
    QLabel* separation = AddLabel(boxes[Naming], "Label3", "Date Separation:", QPoint(8, 150));
    Hint(*separation, "Date Sepparator\nExample: 14-08-2006 .. 14.08.2006   .. 14 08 2006");

    auto* line = new QFrame(boxes[Naming]);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Fits between the row that ends at 34 + 17 = 51 and the date options that start at 60.
    line->setGeometry(8, 53, 279, 3);

    c.speedButton5 = new QToolButton(boxes[Folder]);
    c.speedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    // The program's own folder picture: looking one up in the icon theme costs start-up time.
    c.speedButton5->setIcon(artwork::ButtonIcon(artwork::Glyph::OpenFolder));
    c.speedButton5->setAutoRaise(true);
    // Continues the row of FolderEdit, which ends at 8 + 254 = 262: same top, same height, 3
    // pixels further right.
    c.speedButton5->setGeometry(265, 34, 24, 20);

    // In the free space below the resizing box: the user's own destinations, in a window of
    // their own.
    c.destinationsButton = new QPushButton(QStringLiteral("Destinations..."), &form);
    c.destinationsButton->setObjectName(QStringLiteral("DestinationsButton"));
    // The resizing box ends at 50 + 148 = 198, so this sits 6 below it with the same left edge and
    // width.
    c.destinationsButton->setGeometry(6, 204, 160, 24);
    // Returned disabled and with no click handler; both are left to the code that receives the
    // controls.
    c.destinationsButton->setEnabled(false);
    return c;
}

} // namespace vimbra
