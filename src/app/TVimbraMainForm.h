#pragma once
#include "app/AppState.h"
#include "app/MainFormControls.h"
#include "storage/HostAddresses.h"

#include <QTimer>
#include <QWidget>
#include <functional>

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

struct Platform;
class HoverStatus;
class MainFormCapture;
class MainFormUpload;
class TrayPane;
class Preferences;
class UploadLogController;
class VersionCheckPane;

// The main window: holds every control and the shared application state. Behaviour of its own
// is start-up (FormCreate, the first tick), the capture-button availability, the hover hints of
// the flat buttons and dragging the window by its background; other concerns hang off it.
class TVimbraMainForm : public QWidget {
    Q_OBJECT
public:
    // `destinations`: the user's own upload destinations, listed in ComboBox1 after the hosts.
    TVimbraMainForm(Platform& platform, HostAddresses hosts, bool extraInstance,
                    destinations::DestinationStore& destinations, QWidget* parent = nullptr);
    ~TVimbraMainForm() override;

    const MainFormControls& controls() const { return c_; }
    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    const HostAddresses& hosts() const { return hosts_; }
    UploadLogController& uploadLog() { return *uploadLog_; }
    VersionCheckPane& versionCheck() { return *versionCheck_; }
    // The pending list, the upload cycle, drops and the hand-off receiver.
    MainFormUpload& upload() { return *upload_; }
    // The capture triggers, CaptureTimer's capture and the hand-over of captures.
    MainFormCapture& capture() { return *capture_; }
    // The tray icon, its menu and the notifications.
    TrayPane& tray() { return *tray_; }

    // The live preferences (the settings window's controls); set during start-up.
    void setPreferences(const Preferences* preferences) { preferences_ = preferences; }
    const Preferences* preferences() const { return preferences_; }

    // Lists the destinations in ComboBox1 again (after they were added, changed or removed);
    // the chosen one stays chosen while it exists.
    void ReloadDestinations();

    // Asks the maker's endpoint for a newer version (Button1 and the first tick).
    void CheckVersion();
    // Work of the first tick that other parts of the program provide.
    std::function<void()> OfferLeftFiles;     // what the last run did not upload
    std::function<bool()> HandOffCommandLine; // queues the command-line files; true if any
    // Runs once as the program starts to end, before anything else of the ending: other
    // programs stop handing work to this one.
    std::function<void()> Ending;
    // Windows of their own that the side buttons open.
    std::function<void()> ButtonSettingsClick;
    std::function<void()> ButtonAboutClick;

    QTimer Timer1;               // 500 ms, the first tick
    QTimer CaptureTimer;         // 250 ms, the pending capture
    QTimer ContinueUploadsTimer; // 10 ms, the next pending file

    void EnableButtons();
    // Opens the captures folder in the file manager.
    void ButtonOpenFolderClick();
    // Ends the program at once: a running upload is aborted, the pending files are dropped.
    void Exit1Click();

    // Shows or cuts off the two side panels; the client size follows.
    void setPendingPanelShown(bool shown);
    void setLogPanelShown(bool shown);
    bool pendingPanelShown() const;
    bool logPanelShown() const;

    // How often the first-tick work has run (0 or 1).
    int firstTickRuns() const { return firstTickRuns_; }
    // Started for a capture of the window in front: the window is shown without taking the focus,
    // and the first tick leaves it where it is instead of bringing it to the front.
    void stayBehindAtFirstTick();

Q_SIGNALS:
    void firstTickDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void Timer1Timer();
    void restoreStoredValues();
    void saveStoredValues();
    void FormMouseMove(Qt::MouseButtons buttons);
    void applyClientSize(QSize size);
    void MNImgButton1Click();
    void beginEnding();

    Platform& platform_;
    destinations::DestinationStore& destinations_;
    HostAddresses hosts_;
    AppState state_;
    MainFormControls c_;
    HoverStatus* hover_ = nullptr;
    UploadLogController* uploadLog_ = nullptr;
    VersionCheckPane* versionCheck_ = nullptr;
    MainFormUpload* upload_ = nullptr;
    MainFormCapture* capture_ = nullptr;
    TrayPane* tray_ = nullptr;
    const Preferences* preferences_ = nullptr;
    bool shownOnce_ = false; // shown at least once; the stored values were restored then
    bool saved_ = false;
    int firstTickRuns_ = 0;
    bool stayBehind_ = false;
    bool ending_ = false; // Ending has run
};

} // namespace vimbra
