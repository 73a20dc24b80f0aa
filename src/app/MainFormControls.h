#pragma once
// The controls of the main window, with their designed names. Built by BuildMainFormControls;
// owned (as Qt children) by the main window.
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vimbra {

struct HostAddresses;
class TNImgButton;
class TProgressBarVista;
class TClickLabel;

struct MainFormControls {
    // Toolbar
    QToolButton* ButtonSelectFiles = nullptr;
    QToolButton* ButtonCaptureArea = nullptr;
    QToolButton* ButtonSelectAeroWindow = nullptr;
    QToolButton* ButtonSelectWindowHotKey = nullptr;
    QToolButton* ButtonPasteFromClipboard = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* directlink = nullptr;
    QToolButton* ButtonCancel = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* MenuItem1 = nullptr; // "Cancel all uploads"
    TProgressBarVista* ProgressBarVista1 = nullptr;
    QLabel* Label1 = nullptr; // status line
    QPushButton* ButtonCopy = nullptr;
    QPushButton* ButtonVisit = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ModeBox = nullptr;
    // Preview and side buttons
    QLabel* Image1 = nullptr;
    QLabel* Label4 = nullptr;
    QToolButton* ButtonSettings = nullptr;
    QToolButton* ButtonOpenFolder = nullptr;
    QToolButton* ButtonCopyImage = nullptr;
    QToolButton* ButtonAbout = nullptr;
    TClickLabel* Image2 = nullptr;
    QPushButton* Button1 = nullptr; // "Check for new version"
    QLabel* Label3 = nullptr;
    TClickLabel* Label2 = nullptr; // "by " + the maker's address
    // Logs
    TNImgButton* MNImgButton1 = nullptr; // show/hide logs
    QLabel* Label6 = nullptr;
    QFrame* Bevel3 = nullptr;
    QTreeWidget* ListView1 = nullptr; // its menu PopupMenu2 belongs to the upload log
    // Pending panel
    QLabel* Label5 = nullptr;
    QFrame* Bevel2 = nullptr;
    QTreeWidget* FilesList = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Clearlist1 = nullptr;
    // Bottom
    QStatusBar* StatusBar1 = nullptr;
    // Tray menu (filled by the tray)
    QMenu* TrayMenu = nullptr;
    QAction* Pastefromclipboard1 = nullptr;
    // "Select files to upload": ButtonSelectFiles runs it, the tray menu shows it.
    QAction* SelectFiles1 = nullptr;
    // The captures as the tray menu shows them; each runs its button's handler.
    QAction* ScreenCapture1 = nullptr;
    QAction* SelectawindowAerolivethumbs1 = nullptr;
    QAction* CaptureactivewindowF111 = nullptr;

    // The flat image buttons, which show their hint in the status bar while hovered.
    QToolButton* flatButtons[9] = {};
};

// Creates every control of the main window at its designed place with its text, hint and
// initial state.
MainFormControls BuildMainFormControls(QWidget* form, const HostAddresses& hosts);

} // namespace vimbra
