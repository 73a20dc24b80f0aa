/*
 * Creates the widgets of the settings form from two constant tables, one for the group boxes and
 * one for the preference controls. The group boxes come first because the controls become their
 * children. For each control, its preference definition decides the kind of widget and its initial
 * state, while the table gives caption, position and hint. Restrictions on single edits and the
 * extra labels, line and folder button follow, since they look controls up by name. The caller
 * gets pointers keyed by control name; the widgets belong to the form through Qt's parent chain.
 */
#include "storage/settingswindow/SettingsLayout.h"

#include "storage/PreferenceTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>

#include <array>

namespace vimbra {

namespace {

constexpr int kHintMs = 10000;
constexpr int kRow = 17; // height of a check box or radio button

// Form is -1 so that the real boxes count from 0 and index both kBoxes and the array of created
// boxes. The rows of kBoxes must keep this order, and a new box goes before BoxCount.
enum Box { Form = -1, Context, Resizing, Quality, Naming, Folder, BoxCount };

struct BoxPlace {
    const char* caption;
    int x, y, w, h;
};

constexpr std::array<BoxPlace, BoxCount> kBoxes{{
    {"Enable Context-Menu for:", 6, 4, 198, 42},
    {"Image Resizing", 6, 50, 198, 148},
    {"Quality (All Modes)", 210, 4, 222, 134},
    {"Naming Options (stored captures)", 438, 4, 257, 206},
    {"Capture Folder Options", 438, 214, 257, 76},
}};

// One preference control: caption, place inside its box, hint.
struct Place {
    const char* control;
    const char* caption; // "" for edits
    int box;
    int x, y, w;
    const char* hint;
};

// Change the array size together with the rows: a row too few leaves an entry of null pointers,
// which the building loop would dereference. Qt's default tab order follows creation order, so the
// order of the rows matters too. Coordinates are relative to the box: SizeResizeKB at 28,121 in
// the box at 6,50 lies at 34,171 on the form.
constexpr std::array<Place, 35> kPlaces{{
    {"ContextVimbra", "Vimbra", Context, 10, 17, 80, ""},
    {"ContextKorvel", "Korvel", Context, 100, 17, 80, ""},
    {"SizeOriginal", "Original Size", Resizing, 10, 18, 178, ""},
    {"Size800", "Max Width 800", Resizing, 10, 37, 178, ""},
    {"Size1200", "Max Width 1200", Resizing, 10, 56, 178, ""},
    {"Size1600", "Max Width 1600", Resizing, 10, 75, 178, ""},
    {"SizeResizeIf", "Resize only if filesize >", Resizing, 10, 100, 182, ""},
    {"SizeResizeKB", "", Resizing, 28, 121, 50, ""},
    {"QPNG", "PNG (best quality)", Quality, 10, 18, 204, ""},
    {"QJpeg100", "Jpeg 100%", Quality, 10, 37, 204, ""},
    {"QJpeg85", "Jpeg 85%", Quality, 10, 56, 204, ""},
    {"QLower", "Lower towards Jpeg 85% if filesize >", Quality, 10, 81, 208, ""},
    {"QSize", "", Quality, 28, 102, 50, ""},
    {"OptCopyToClipboard", "Copy to clipboard after upload", Form, 218, 146, 214, ""},
    {"OptLaunchInBrowser", "Launch in browser after upload", Form, 218, 165, 214, ""},
    {"OptCloseApp", "Close app after upload", Form, 218, 184, 214, ""},
    {"OptUsePrimaryMonitor", "Use only Primary Monitor", Form, 218, 203, 214,
     "Limit captures to the primary monitor. This will be much faster if you have dual "
     "monitors"},
    {"OptCheckNewVersion", "Check for new version on startup", Form, 218, 222, 214, ""},
    {"OptEnableLogging", "Enable auto-logging", Form, 218, 241, 214,
     "Log everything you upload, with url etc"},
    {"AppNaming", "Use window title if available", Naming, 10, 16, 236,
     "Use the window tittle + #"},
    {"MPCFix", "MPC Fix", Naming, 26, 34, 84, "Remove \" - Media Player Classic\" if found"},
    {"RemoveExt", "Remove .avi etc", Naming, 114, 34, 136,
     "Remove filename extensions from the name"},
    {"DateNaming", "Include Date / Time", Naming, 10, 60, 236, "Use Date and Time"},
    {"Regional", "Use Regional Settings", Naming, 10, 78, 236,
     "Use Regional Settings defined in Control Panel"},
    {"Japanese", "Use YYYY/MM/DD - HH.MM.SS", Naming, 10, 95, 236,
     "Use Japanese Format\nExample: 2006-08-14 - 16.20.05"},
    {"European", "Use DD/MM/YYYY - HH.MM.SS", Naming, 10, 112, 236,
     "Use European Format\nExample 14-08-2006 - 16.20.05"},
    {"American", "Use MM/DD/YYYY - HH.MM.SS", Naming, 10, 129, 236,
     "Use American Format\nExample 08-14-2006 - 16.20.05"},
    {"DateSeparator", "", Naming, 112, 147, 24, ""},
    {"OptUseAlpha", "Alpha name for months", Naming, 10, 168, 150,
     "Use month names instead of numbers (January, February..)\nThe names language are based "
     "on Regional Settings"},
    {"OptUseAlphaShort", "Short naming for months", Naming, 10, 185, 150,
     "If using names for months, use their short versions (Jan, Feb, Mar..)"},
    {"OptUseAMPM", "Use am/pm", Naming, 162, 168, 90,
     "This is useful for Regional Settings on American time"},
    {"OptUseMs", "Include milliseconds", Naming, 162, 185, 92,
     "Include milliseconds after the time, 0-999\nIf disabled, they will be added in case of "
     "more\nthan 1 screenshot in the same second range"},
    {"UseCustomFolder", "Use Custom Folder", Folder, 10, 16, 236, ""},
    {"FolderEdit", "", Folder, 10, 34, 210, ""},
    {"UseAppFolder", "Use Application Data Folder", Folder, 10, 56, 236, ""},
}};

QString Text(const char* s) {
    return QString::fromUtf8(s);
}

void Hint(QWidget& w, const char* hint) {
    if (*hint == '\0')
        return;
    w.setToolTip(Text(hint));
    w.setToolTipDuration(kHintMs);
}

QLabel* AddLabel(QWidget* parent, const char* name, const char* caption, QPoint at) {
    auto* label = new QLabel(Text(caption), parent);
    label->setObjectName(Text(name));
    // No layout manager sizes the label, so it takes the size of its caption here.
    label->adjustSize();
    label->move(at);
    return label;
}

} // namespace

// Call this before the form is shown: Qt keeps children added to a visible widget hidden until
// they are shown themselves. The returned pointers are valid only as long as the form's widgets
// live.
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
        // Each control name in kPlaces needs a preference definition, as kind, group and initial
        // state come from it. The assertion checks this in debug builds only.
        const PrefDef* def = FindPreference(Text(p.control));
        Q_ASSERT(def != nullptr);
        QWidget* parent = p.box == Form ? &form : boxes[static_cast<std::size_t>(p.box)];
        // Only the exact text "true" checks a button; for an edit, laidOut is the initial text
        // instead.
        const bool on = QLatin1String(def->laidOut) == QLatin1String("true");
        QWidget* w = nullptr;
        // A new PrefKind needs a case that sets w, which is used right after the switch.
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
            // A reference to the map's slot: the first button of a group finds null there and
            // stores the new group through it. Qt makes radio buttons with the same parent exclude
            // each other by default; named groups let one box hold several independent sets.
            QButtonGroup*& group = c.radioGroups[Text(def->group)];
            if (group == nullptr)
                group = new QButtonGroup(&form);
            group->addButton(radio);
            // Checked after joining the group, so exclusivity applies: if two buttons of a group
            // were laid out as "true", the later one would stay on.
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
        w->setGeometry(p.x, p.y, p.w, def->kind == PrefKind::Text ? 20 : kRow);
        Hint(*w, p.hint);
    }

    // Edits: sizes in KB take digits only; the date separator is one character.
    const auto digits = QRegularExpression(QStringLiteral("[0-9]*"));
    // The pattern has to match the whole text but also accepts an empty edit, and it sets no upper
    // bound on the number. Qt applies validators to typing, not to setText, so code that fills or
    // reads these edits must handle such values itself.
    for (const char* name : {"SizeResizeKB", "QSize"})
        c.edits.value(Text(name))->setValidator(new QRegularExpressionValidator(digits, &form));
    c.edits.value(QStringLiteral("DateSeparator"))->setMaxLength(1);
    QLineEdit* folder = c.edits.value(QStringLiteral("FolderEdit"));
    // Read-only is separate from disabled: once the edit is enabled, its text can still be changed
    // only by code.
    folder->setReadOnly(true);
    folder->setEnabled(false);
    // Starts disabled because short month names matter only when month names are used. No signal
    // is connected here, so enabling it is left to the holder of the returned controls.
    c.buttons.value(QStringLiteral("OptUseAlphaShort"))->setEnabled(false);

    // The edit beside it ends at 28 + 50 = 78, so 82 leaves a gap of 4; starting 3 lower than the
    // edit lines up the text.
    AddLabel(boxes[Resizing], "Label1", "KB", QPoint(82, 124));
    AddLabel(boxes[Quality], "Label2", "KB", QPoint(82, 105));
    QLabel* separation = AddLabel(boxes[Naming], "Label3", "Date Separation:", QPoint(10, 150));
    // The DateSeparator edit has an empty hint in the table; its explanation hangs on this label.
    Hint(*separation, "Date Sepparator\nExample: 14-08-2006 .. 14.08.2006   .. 14 08 2006");

    auto* line = new QFrame(boxes[Naming]);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(10, 53, 237, 3);

    c.speedButton5 = new QToolButton(boxes[Folder]);
    c.speedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    c.speedButton5->setIcon(form.style()->standardIcon(QStyle::SP_DirOpenIcon));
    c.speedButton5->setAutoRaise(true);
    // Starts 4 to the right of FolderEdit (10 + 210 + 4 = 224), with the same top and height.
    c.speedButton5->setGeometry(224, 34, 22, 20);
    return c;
}

} // namespace vimbra
