/*
 * Builds the main window's widgets as children of one form, at absolute positions with no layout,
 * and returns plain pointers to them in a struct. Small helpers make the repeated kinds: flat
 * buttons, labels, lines, lists and actions. The coordinates belong to the full 994 x 654 client
 * area, with the pending panel from x = 500 and the log list from y = 458, so a smaller client
 * cuts panels off. Creation order matters, because Qt stacks a later sibling above an earlier one.
 * No signal is connected here; that is left to the users of the struct.
 */
#include "app/MainFormControls.h"

#include "controls/Artwork.h"
#include "controls/ClickLabel.h"
#include "controls/FlatIconButton.h"
#include "controls/GridLineDelegate.h"
#include "controls/NImgButton.h"
#include "controls/ProgressBarVista.h"
#include "controls/WidgetColours.h"
#include "storage/HostAddresses.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace vimbra {

namespace {

using artwork::Glyph;

// Makes a 50 x 50 icon button. Callers place neighbours 49 pixels apart (x = 0, 49, 98 and so on),
// so adjoining edges overlap by one pixel.
QToolButton* FlatButton(QWidget* form, const char* name, int x, int y, const QString& hint,
                        Glyph glyph) {
    auto* b = new FlatIconButton(form);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, 50, 50);
    b->setToolTip(hint);
    b->setIcon(artwork::ButtonIcon(glyph));
    b->setIconSize(QSize(artwork::kButtonSize, artwork::kButtonSize));
    // A click leaves the keyboard focus on the control that had it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The form is only the action's parent here. The action appears nowhere until it is added to a
// menu or widget.
QAction* Action(QWidget* form, const char* name, const QString& text) {
    auto* a = new QAction(text, form);
    a->setObjectName(QLatin1String(name));
    return a;
}

QLabel* Label(QWidget* form, const char* name, int x, int y, const QString& text) {
    auto* l = new QLabel(text, form);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    // Without a layout nothing else sizes the label to its text. The size is taken once, so a
    // label whose text changes later needs a fixed width or another adjustSize.
    l->adjustSize();
    return l;
}

QFrame* Bevel(QWidget* form, const char* name, int x, int y, int w) {
    auto* f = new QFrame(form);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(x, y, w, 3);
    return f;
}

// Makes a flat, read-only table out of a tree widget: no expanders, whole-row selection and no
// editing. Each entry of widths sets the column at the same index, so widths must not be longer
// than columns.
QTreeWidget* ReportList(QWidget* form, const char* name, const QRect& geometry,
                        const QStringList& columns, const QList<int>& widths) {
    auto* list = new QTreeWidget(form);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the list is passed as parent to have it
    // deleted along with the list.
    list->setItemDelegate(new GridLineDelegate(list));
    list->setToolTip(QStringLiteral("Right-click for menu"));
    // With this policy the list opens no menu itself but emits customContextMenuRequested, which a
    // handler must answer.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Otherwise the last column would be stretched to fill the list and its given width would not
    // hold.
    list->header()->setStretchLastSection(false);
    return list;
}

} // namespace

MainFormControls BuildMainFormControls(QWidget* form, const HostAddresses& hosts) {
    MainFormControls c;

    c.ButtonSelectFiles = FlatButton(form, "ButtonSelectFiles", 0, 0,
                                     QStringLiteral("Select files to upload"), Glyph::SelectFiles);
    c.ButtonCaptureArea =
        FlatButton(form, "ButtonCaptureArea", 49, 0, QStringLiteral("Take a screen capture (area)"),
                   Glyph::CaptureArea);
    c.ButtonSelectAeroWindow =
        FlatButton(form, "ButtonSelectAeroWindow", 98, 0,
                   QStringLiteral("Select a window (Aero live thumbs)"), Glyph::SelectAeroWindow);
    c.ButtonSelectWindowHotKey =
        FlatButton(form, "ButtonSelectWindowHotKey", 147, 0,
                   QStringLiteral("Capture active window (F11 Hotkey)"), Glyph::SelectWindowHotKey);
    c.ButtonPasteFromClipboard =
        FlatButton(form, "ButtonPasteFromClipboard", 196, 0, QStringLiteral("Paste from clipboard"),
                   Glyph::PasteFromClipboard);

    c.ComboBox1 = new QComboBox(form);
    c.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    c.ComboBox1->setGeometry(258, 4, 112, 21);
    // The order is part of the stored format: LoadMainFormValues accepts 0 or 1 as the index of
    // these two hosts.
    c.ComboBox1->addItems({hosts.vimbraDomain(), hosts.korvelDomain()});
    c.ComboBox1->setCurrentIndex(0);

    c.directlink = new QCheckBox(QStringLiteral("Direct Link"), form);
    c.directlink->setObjectName(QStringLiteral("directlink"));
    c.directlink->setGeometry(258, 31, 90, 17);
    c.directlink->setToolTip(QStringLiteral(
        "Use a direct link to the picture when launching in the browser or copying to clipboard"));
    // Agrees with the default in MainFormValues, as does the initial index of ModeBox; keep them
    // in step so that missing preferences change nothing.
    c.directlink->setChecked(true);

    c.ButtonCancel = new QToolButton(form);
    c.ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    c.ButtonCancel->setGeometry(388, 0, 98, 50);
    c.ButtonCancel->setText(QStringLiteral("Cancel"));
    c.ButtonCancel->setToolTip(QStringLiteral("Cancel the current upload"));
    // The button's main part gives a plain click, and only its arrow opens the menu with "Cancel
    // all uploads".
    c.ButtonCancel->setPopupMode(QToolButton::MenuButtonPopup);
    c.PopupMenu3 = new QMenu(form);
    c.PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    c.MenuItem1 = c.PopupMenu3->addAction(QStringLiteral("Cancel all uploads"));
    c.MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    // setMenu does not transfer ownership; the menu stays a child of the form.
    c.ButtonCancel->setMenu(c.PopupMenu3);
    // Disabling the button blocks its arrow as well, so neither way of cancelling is open until it
    // is enabled.
    c.ButtonCancel->setEnabled(false);

    c.ProgressBarVista1 = new TProgressBarVista(form);
    c.ProgressBarVista1->setObjectName(QStringLiteral("ProgressBarVista1"));
    c.ProgressBarVista1->setGeometry(2, 51, 484, 17);
    c.ProgressBarVista1->setRange(0, 100);
    c.ProgressBarVista1->setValue(0);
    c.ProgressBarVista1->setTextVisible(false);

    c.Label1 = Label(form, "Label1", 9, 71, QStringLiteral("Idle."));
    // The label was sized for "Idle.", which would cut off longer status text. Its right edge is
    // now 9 + 470 = 479, within the 486 pixels of the main area.
    c.Label1->setFixedWidth(470);

    c.ButtonCopy = new QPushButton(QStringLiteral("Copy Link to Clipboard"), form);
    c.ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    c.ButtonCopy->setGeometry(8, 89, 159, 34);
    c.ButtonCopy->setEnabled(false);
    c.ButtonVisit = new QPushButton(QStringLiteral("Visit Picture Link (browser)"), form);
    c.ButtonVisit->setObjectName(QStringLiteral("ButtonVisit"));
    c.ButtonVisit->setGeometry(173, 89, 159, 34);
    c.ButtonVisit->setEnabled(false);

    const QString modeHint = QStringLiteral("What happens to a capture");
    c.Label7 = Label(form, "Label7", 338, 94, QStringLiteral("Mode"));
    c.Label7->setToolTip(modeHint);
    c.ModeBox = new QComboBox(form);
    c.ModeBox->setObjectName(QStringLiteral("ModeBox"));
    c.ModeBox->setGeometry(374, 91, 112, 21);
    // The position of each entry is the mode number that gets stored, 0 to 2. Reordering them
    // would change the meaning of saved preferences, and a fourth would need a higher limit in
    // LoadMainFormValues.
    c.ModeBox->addItems({QStringLiteral("Capture & Upload"), QStringLiteral("Only capture"),
                         QStringLiteral("Only upload")});
    c.ModeBox->setCurrentIndex(2);
    c.ModeBox->setToolTip(modeHint);

    // Made before Label4, Image2, Button1, Label3 and Label2, which all lie within its area (x 2
    // to 430, y 127 to 433). If it were created after them it would cover them.
    c.Image1 = new QLabel(form);
    c.Image1->setObjectName(QStringLiteral("Image1"));
    c.Image1->setGeometry(2, 127, 428, 306);
    c.Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBackgroundColour(*c.Image1, Qt::white);
    // Stays until LoadPic sets a pixmap, since a QLabel drops its earlier content when given a new
    // one.
    c.Image1->setPicture(artwork::PreviewPlaceholder());
    c.Label4 = Label(form, "Label4", 9, 132,
                     QStringLiteral("Preview (smooth bilinear filtering applied)"));
    SetBackgroundColour(*c.Label4, Qt::white);

    c.ButtonSettings =
        FlatButton(form, "ButtonSettings", 436, 127, QStringLiteral("Settings"), Glyph::Settings);
    c.ButtonOpenFolder = FlatButton(form, "ButtonOpenFolder", 436, 176,
                                    QStringLiteral("Open captures folder"), Glyph::OpenFolder);
    c.ButtonCopyImage =
        FlatButton(form, "ButtonCopyImage", 436, 225,
                   QStringLiteral("Copy last image to clipboard"), Glyph::CopyImage);
    // Enabled by LoadPic once a picture of the scaled kind has been loaded.
    c.ButtonCopyImage->setEnabled(false);
    c.ButtonAbout =
        FlatButton(form, "ButtonAbout", 436, 274, QStringLiteral("About"), Glyph::About);
    // Hidden but still created, so the pointer is valid and the button keeps its place in
    // flatButtons.
    c.ButtonAbout->setVisible(false);

    c.Image2 = new TClickLabel(form);
    c.Image2->setObjectName(QStringLiteral("Image2"));
    c.Image2->setGeometry(363, 381, 62, 31);
    c.Image2->setPixmap(artwork::DonatePicture());

    c.Button1 = new QPushButton(QStringLiteral("Check for new version"), form);
    c.Button1->setObjectName(QStringLiteral("Button1"));
    c.Button1->setGeometry(6, 409, 121, 20);
    c.Label3 = Label(form, "Label3", 131, 412, QString());
    // The text is empty at first, so the size taken from it is of no use. A width of 180 ends at x
    // = 311, short of Label2's usual start at 322.
    c.Label3->setFixedWidth(180);
    c.Label2 = new TClickLabel(form);
    c.Label2->setObjectName(QStringLiteral("Label2"));
    c.Label2->setText(QStringLiteral("by ") + hosts.makerAddress());
    SetTextColour(*c.Label2, Qt::blue);
    // Must come after the text is set and before the move, which uses the width: up to 164 pixels
    // leaves x at 322, while 200 gives 486 - 200 = 286.
    c.Label2->adjustSize();
    // Laid out from x = 322; a longer address grows to the left so it stays in the main area.
    c.Label2->move(std::min(322, 486 - c.Label2->width()), 416);

    c.MNImgButton1 = new TNImgButton(form);
    c.MNImgButton1->setObjectName(QStringLiteral("MNImgButton1"));
    c.MNImgButton1->move(5, 438);
    c.MNImgButton1->setCursor(Qt::PointingHandCursor);
    c.MNImgButton1->setToolTip(QStringLiteral("Show/Hide Logs"));
    c.MNImgButton1->setPictureNormal(artwork::LogTogglePicture(artwork::Look::Normal));
    c.MNImgButton1->setPictureHover(artwork::LogTogglePicture(artwork::Look::Hover));
    c.MNImgButton1->setPictureDown(artwork::LogTogglePicture(artwork::Look::Down));
    c.Label6 = Label(form, "Label6", 26, 439, QStringLiteral("Logs"));
    c.Bevel3 = Bevel(form, "Bevel3", 52, 446, 434);

    c.Label5 = Label(form, "Label5", 500, 3, QStringLiteral("Files pending upload"));
    c.Bevel2 = Bevel(form, "Bevel2", 602, 9, 300);
    // The columns take 370 + 90 = 460 of the 486 pixels, which leaves 26 for the frame and a
    // vertical scroll bar.
    c.FilesList = ReportList(form, "FilesList", QRect(500, 24, 486, 425),
                             {QStringLiteral("Filename"), QStringLiteral("Size")}, {370, 90});
    // Nothing here ties this menu to FilesList; it has to be opened from the list's context-menu
    // signal.
    c.PopupMenu1 = new QMenu(form);
    c.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    c.Clearlist1 = c.PopupMenu1->addAction(QStringLiteral("Clear list"));
    c.Clearlist1->setObjectName(QStringLiteral("Clearlist1"));

    c.ListView1 = new QTreeWidget(form); // set up by the upload log
    c.ListView1->setObjectName(QStringLiteral("ListView1"));
    c.ListView1->setGeometry(0, 458, 994, 176);

    c.StatusBar1 = new QStatusBar(form);
    c.StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    c.StatusBar1->setSizeGripEnabled(false);
    // Paints the bar's own background, so that a control it overlaps does not show through.
    c.StatusBar1->setAutoFillBackground(true);
    // Ends at 635 + 19 = 654, the full client height, one pixel below the log list, which ends at
    // 634.
    c.StatusBar1->setGeometry(0, 635, 994, 19);

    c.SelectFiles1 = Action(form, "SelectFiles1", QStringLiteral("Select files to upload"));
    // The capture actions are connected by the captures.
    c.ScreenCapture1 =
        Action(form, "ScreenCapture1", QStringLiteral("Take a screen capture (Area)"));
    c.SelectawindowAerolivethumbs1 = Action(form, "SelectawindowAerolivethumbs1",
                                            QStringLiteral("Select a window (Aero live thumbs)"));
    c.CaptureactivewindowF111 = Action(form, "CaptureactivewindowF111",
                                       QStringLiteral("Capture active window (F11 Hotkey)"));
    c.Pastefromclipboard1 =
        Action(form, "Pastefromclipboard1", QStringLiteral("Paste from clipboard"));

    // The length has to match flatButtons in the header, because the copy checks no bounds. Fewer
    // entries would leave null pointers at the end for anyone who loops over the array.
    QToolButton* flat[9] = {c.ButtonSelectFiles,        c.ButtonCaptureArea,
                            c.ButtonSelectAeroWindow,   c.ButtonSelectWindowHotKey,
                            c.ButtonPasteFromClipboard, c.ButtonSettings,
                            c.ButtonOpenFolder,         c.ButtonAbout,
                            c.ButtonCopyImage};
    std::copy(std::begin(flat), std::end(flat), std::begin(c.flatButtons));
    // TrayMenu is still null at this point, as the tray fills it in.
    return c;
}

} // namespace vimbra
