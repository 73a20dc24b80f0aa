#pragma once
// The main window's capture side: the four triggers (area, picked window, F11, clipboard) and
// their tray items, CaptureTimer and the capture it runs, the F11 key, the clipboard monitor, and
// the hand-over of every capture (saved, prepared, stored, previewed, queued by the work mode).
#include "capture/naming/CaptureNaming.h"
#include "platform/CaptureCommands.h"
#include "platform/ScreenGrabber.h"
#include "storage/Preferences.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace vimbra {

namespace editor {
class CaptureEditor;
}

class AreaSelector;
class TVimbraMainForm;
class WindowPicker;
struct AppState;
struct MainFormControls;
struct Platform;

class MainFormCapture final : public QObject {
    Q_OBJECT
public:
    // A capture as it goes into the temporary folder: its extension and how it is written there
    // (throws when it cannot be).
    struct RawCapture {
        QString extension;
        std::function<void(const QString& path)> write;
        // The picture itself, for the editor (null when it cannot be read).
        std::function<QImage()> picture;
    };

    // What CaptureTimer runs when it fires (its Tag).
    enum Kind { None = 0, Area = 1, Clipboard = 2, PickedWindow = 3, HotKeyWindow = 4 };

    MainFormCapture(TVimbraMainForm& form, Platform& platform);
    ~MainFormCapture() override;

    // The area selection and the window picker; without them their buttons are disabled.
    void setAreaSelector(AreaSelector* selector);
    void setWindowPicker(WindowPicker* picker);
    // The editor that captures open in when "Edit captures before they are handed on" is ticked
    // (without one they are handed on as taken), and that files handed over for editing open in.
    void setCaptureEditor(editor::CaptureEditor* editor) { editor_ = editor; }
    // Files handed over for editing (vimbra-send --edit): each opens in the editor, and what
    // Done gives is queued for upload as a copy of ours under the file's name; the files
    // themselves are not changed. Files that come while the editor is open wait their turn.
    void EditFiles(const QStringList& files);

    CaptureNames& names() { return names_; }
    int CaptureTimerTag() const { return captureTimerTag_; }
    bool HotKeyRegistered() const { return hotKeyRegistered_; }

    // Which capture buttons and tray items can be used on this desktop.
    void EnableCaptureButtons();

    void ButtonCaptureAreaClick();
    void ButtonSelectAeroWindowClick();
    void ButtonSelectWindowHotKeyClick();
    void ButtonPasteFromClipboardClick();
    // A capture asked for by another process (a desktop shortcut): run as its button or tray
    // item runs, without bringing the window forward; where that capture cannot be used here,
    // the user is told why. Dropped while a capture is under way.
    void RunCaptureCommand(CaptureCommand command);
    // Whether a capture is running: its selection or picker open, or waiting for the desktop.
    bool CaptureRunning() const { return running_ > 0; }
    // The user's way back while a capture waits for the desktop (a show request, the tray): the
    // wait ends as cancelled and the window comes back. False when no capture was running.
    bool CancelCapture();
    void CaptureTimerTimer();
    void JvClipboardMonitor1Change();
    // F11 arrived while held.
    void HotKeyPressed();

    void ProcessScreenCap();
    void ProcessWindowCapture();
    void ProcessHotkeyCapture();
    void ProcessClipboardPaste();
    void SetHotKeys();
    void UnSetHotKeys();

private:
    enum class BringBack { Nothing, Unpark, Restore };
    void wire();
    void arm(Kind kind);
    void park();
    void unpark();
    void bringBack(BringBack how);
    void captureWindow(NativeWindow window, BringBack how);
    // Writes the raw capture under a new name for the label and hands it over: the path of the
    // capture's file afterwards (the stored copy when the temporary one has gone), empty when
    // nothing came of it.
    QString HandOver(const RawCapture& raw, const QString& label, BringBack how);
    // Whether captures open in the editor before they are handed on.
    bool editing() const;
    // The edited copy of a handed-over file, prepared in the temporary folder; empty when the
    // user dropped it or it failed (the user told).
    QString editFile(const QString& file);
    const Preferences& prefs() const;
    // The stored copy's path; empty (and the user told) when nothing was stored.
    QString storeCapture(const QString& prepared, int mode);
    void showError(const QString& text);

    TVimbraMainForm& form_;
    const MainFormControls& c_;
    AppState& state_;
    Platform& platform_;
    StoredPreferences stored_;
    CaptureNames names_;
    AreaSelector* areaSelector_ = nullptr;
    WindowPicker* windowPicker_ = nullptr;
    editor::CaptureEditor* editor_ = nullptr;
    QStringList editQueue_; // files handed over for editing, not opened yet
    bool editingFiles_ = false;
    int captureTimerTag_ = None;
    bool hotKeyRegistered_ = false;
    // F11 could not be given back; the user is told after the capture.
    bool releaseFailed_ = false;
    // Whether the clipboard has been looked at yet: first once the event loop runs.
    bool clipboardWatched_ = false;
    bool parked_ = false;
    // Captures running further up the stack (they wait in nested event loops).
    int running_ = 0;
    // Marks a capture as running for as long as it is in scope.
    class Running {
    public:
        explicit Running(MainFormCapture& capture) : capture_(capture) { ++capture_.running_; }
        ~Running() { --capture_.running_; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        MainFormCapture& capture_;
    };
};

} // namespace vimbra
