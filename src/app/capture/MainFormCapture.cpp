#include "app/capture/MainFormCapture.h"

#include "app/AppState.h"
#include "app/MainFormControls.h"
#include "app/PreviewPane.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/CaptureBitmap.h"
#include "app/log/UploadLogController.h"
#include "app/tray/TrayPane.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "capture/AreaSelector.h"
#include "capture/WindowPicker.h"
#include "capture/naming/CaptureRect.h"
#include "capture/naming/StoreCapture.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/GlobalHotKey.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/TempFiles.h"
#include "platform/WindowSystem.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Between a trigger and its capture.
constexpr int kCaptureDelayMs = 250;
const char* const kUsageHint = "Usage hints: select an area of the screen by holding the left "
                               "mouse button. Use ESC or right-click to cancel";

void Enable(QToolButton* button, QAction* action, bool enabled, const QString& why) {
    // The laid-out hint, once, so a later call can put it back.
    QVariant hint = button->property("laidOutHint");
    if (!hint.isValid()) {
        hint = button->toolTip();
        button->setProperty("laidOutHint", hint);
    }
    button->setEnabled(enabled);
    button->setProperty("notAvailableWhy", why);
    button->setToolTip(why.isEmpty() ? hint.toString()
                                     : hint.toString() + S("\nNot available: ") + why);
    if (action != nullptr) {
        action->setEnabled(enabled || why.isEmpty());
        action->setToolTip(button->toolTip());
    }
}

// True when the window is one of the program's own top-level windows.
bool OwnWindow(NativeWindow window) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [window](const QWidget* w) {
        return w->internalWinId() != 0 && static_cast<NativeWindow>(w->internalWinId()) == window;
    });
}

// "Capture Error", with the desktop's reason where it gave one.
QString CaptureErrorText(const GrabFailure& failure) {
    return failure.reason.isEmpty() ? S("Capture Error") : S("Capture Error: ") + failure.reason;
}

MainFormCapture::RawCapture BmpCapture(const QImage& picture) {
    return {QStringLiteral(".bmp"),
            [picture](const QString& path) { SaveCaptureBmp(picture, path); },
            [picture] { return picture; }};
}

} // namespace

MainFormCapture::MainFormCapture(TVimbraMainForm& form, Platform& platform)
    : QObject(&form), form_(form), c_(form.controls()), state_(form.state()), platform_(platform),
      stored_(*platform.preferences), names_(*platform.clock) {
    form_.CaptureTimer.setInterval(kCaptureDelayMs);
    form_.CaptureTimer.setSingleShot(true);
    wire();
    EnableCaptureButtons();
    // The clipboard is first asked once the window is up: the question is a round trip to the
    // program that owns the clipboard, and on X11 the first answer loads every picture-format
    // plugin. Until then the paste button waits disabled.
    c_.ButtonPasteFromClipboard->setEnabled(false);
    QTimer::singleShot(0, this, [this] {
        clipboardWatched_ = true;
        JvClipboardMonitor1Change();
    });
}

MainFormCapture::~MainFormCapture() {
    if (hotKeyRegistered_ && platform_.hotKey)
        platform_.hotKey->releaseF11();
}

void MainFormCapture::setAreaSelector(AreaSelector* selector) {
    areaSelector_ = selector;
    EnableCaptureButtons();
}

void MainFormCapture::setWindowPicker(WindowPicker* picker) {
    windowPicker_ = picker;
    EnableCaptureButtons();
}

void MainFormCapture::wire() {
    connect(&form_.CaptureTimer, &QTimer::timeout, this, &MainFormCapture::CaptureTimerTimer);
    // Each button and its tray item run the same handler; the tray items keep their own enabled
    // state (the picker's and the F11 item stay usable while their buttons are not). Used while
    // a capture waits for the desktop, they are the user's way back from it instead.
    const struct {
        QToolButton* button;
        QAction* item;
        void (MainFormCapture::*handler)();
    } triggers[] = {
        {c_.ButtonCaptureArea, c_.ScreenCapture1, &MainFormCapture::ButtonCaptureAreaClick},
        {c_.ButtonSelectAeroWindow, c_.SelectawindowAerolivethumbs1,
         &MainFormCapture::ButtonSelectAeroWindowClick},
        {c_.ButtonSelectWindowHotKey, c_.CaptureactivewindowF111,
         &MainFormCapture::ButtonSelectWindowHotKeyClick},
        {c_.ButtonPasteFromClipboard, c_.Pastefromclipboard1,
         &MainFormCapture::ButtonPasteFromClipboardClick},
    };
    for (const auto& t : triggers) {
        const auto run = [this, handler = t.handler] {
            if (!CancelCapture())
                (this->*handler)();
        };
        connect(t.button, &QToolButton::clicked, this, run);
        connect(t.item, &QAction::triggered, this, run);
    }
    connect(platform_.clipboard.get(), &vimbra::Clipboard::changed, this,
            &MainFormCapture::JvClipboardMonitor1Change);
    if (platform_.hotKey)
        connect(platform_.hotKey.get(), &GlobalHotKey::pressed, this,
                &MainFormCapture::HotKeyPressed);
}

void MainFormCapture::EnableCaptureButtons() {
    const ScreenGrabber* screen = platform_.screen.get();
    QString noScreen;
    if (screen == nullptr)
        noScreen = S("screen captures are not supported on this desktop");
    else if (!screen->available())
        noScreen = screen->unavailableReason();

    QString area = noScreen;
    if (area.isEmpty() && areaSelector_ == nullptr)
        area = S("no area selection in this build");
    Enable(c_.ButtonCaptureArea, c_.ScreenCapture1, area.isEmpty(), area);

    QString picker = noScreen;
    if (picker.isEmpty() && windowPicker_ == nullptr)
        picker = S("no window picker in this build");
    // The button needs a live-thumbnail capable desktop; the tray item only the picker.
    const bool thumbnails = platform_.windows->windowPickerAvailable();
    Enable(c_.ButtonSelectAeroWindow, c_.SelectawindowAerolivethumbs1,
           picker.isEmpty() && thumbnails, picker);

    QString hotKey = noScreen;
    if (hotKey.isEmpty() && !platform_.hotKey)
        hotKey = S("no desktop-wide keys on this desktop");
    Enable(c_.ButtonSelectWindowHotKey, c_.CaptureactivewindowF111,
           hotKey.isEmpty() && !hotKeyRegistered_, hotKey);

    if (clipboardWatched_)
        JvClipboardMonitor1Change();
}

// --- triggers

void MainFormCapture::arm(Kind kind) {
    captureTimerTag_ = kind;
    // Parking for an area capture returns once the server has shown what the window covered, so
    // the screen is ready at once; the other captures keep the delay (a window asked to the
    // front, a key still held).
    form_.CaptureTimer.start(kind == Area && parked_ ? 0 : kCaptureDelayMs);
}

void MainFormCapture::park() {
    // A second trigger before the capture keeps the window parked once.
    if (parked_ || !platform_.screen)
        return;
    parked_ = true;
    platform_.screen->park(&form_);
}

void MainFormCapture::unpark() {
    if (!parked_)
        return;
    parked_ = false;
    platform_.screen->unpark(&form_);
}

void MainFormCapture::ButtonCaptureAreaClick() {
    if (!platform_.screen || !platform_.screen->available() || areaSelector_ == nullptr)
        return;
    UploadLogController& log = form_.uploadLog();
    if (log.PopupMenu2Tag() != 1) {
        platform_.dialogs->showMessage(S(kUsageHint));
        log.SetPopupMenu2Tag(1);
    }
    park();
    arm(Area);
}

void MainFormCapture::ButtonSelectAeroWindowClick() {
    if (!platform_.screen || !platform_.screen->available() || windowPicker_ == nullptr)
        return;
    state_.PickedWindow = 0;
    {
        const Running running(*this);
        state_.PickedWindow = windowPicker_->pickWindow(&form_);
    }
    if (state_.PickedWindow == 0) {
        // Cancelled: the window stays where it is. Where the desktop's own dialog chose, it may
        // also have failed.
        const GrabFailure failure = platform_.screen->lastFailure();
        if (!failure.cancelled && !failure.reason.isEmpty())
            showError(CaptureErrorText(failure));
        return;
    }
    // One of our own windows is captured as it is shown: parked, there would be nothing to grab.
    if (!OwnWindow(state_.PickedWindow))
        park();
    arm(PickedWindow);
}

void MainFormCapture::ButtonSelectWindowHotKeyClick() {
    if (!platform_.screen || !platform_.screen->available() || !platform_.hotKey)
        return;
    const QString hint = platform_.hotKey->bindHint();
    if (!hint.isEmpty()) {
        platform_.dialogs->showMessage(hint);
        return;
    }
    c_.ButtonSelectWindowHotKey->setEnabled(false);
    SetHotKeys();
    // F11 is another program's: nothing will give the button back, so it is usable at once.
    if (!hotKeyRegistered_)
        c_.ButtonSelectWindowHotKey->setEnabled(true);
    form_.showMinimized();
}

void MainFormCapture::ButtonPasteFromClipboardClick() {
    arm(Clipboard);
}

bool MainFormCapture::CancelCapture() {
    if (!CaptureRunning())
        return false;
    // The capture returns once control is back in its wait, and brings the window back then.
    if (platform_.screen)
        platform_.screen->cancel();
    return true;
}

void MainFormCapture::RunCaptureCommand(CaptureCommand command) {
    // Not while a capture is under way (its selection or the picker open, its window being
    // taken or the desktop asked for it), which the second would capture or whose dialog it would
    // open a second time, nor over a message waiting for its OK; before the capture's timer fires
    // a new trigger replaces it, as a second click would.
    if (CaptureRunning() || (parked_ && !form_.CaptureTimer.isActive()) ||
        QApplication::activeModalWidget() != nullptr)
        return;
    // Why a capture is disabled, as its button's hint says it.
    const auto tellWhy = [this](const QToolButton* button) {
        QString why = button->property("notAvailableWhy").toString();
        if (why.isEmpty())
            why = S("this capture is not available on this desktop");
        why[0] = why[0].toUpper();
        showError(why);
    };
    switch (command) {
    case CaptureCommand::Area:
        if (!c_.ScreenCapture1->isEnabled())
            return tellWhy(c_.ButtonCaptureArea);
        return ButtonCaptureAreaClick();
    case CaptureCommand::Window:
        // As the tray item: usable where the picker is, even without live thumbnails.
        if (!c_.SelectawindowAerolivethumbs1->isEnabled())
            return tellWhy(c_.ButtonSelectAeroWindow);
        return ButtonSelectAeroWindowClick();
    case CaptureCommand::Active:
        // The window active now, taken as after an F11 press: no key needs holding for it.
        if (!platform_.screen || !platform_.screen->available())
            return tellWhy(c_.ButtonSelectWindowHotKey);
        return arm(HotKeyWindow);
    case CaptureCommand::Clipboard:
        // Without a picture by then the capture says "Clipboard error".
        return ButtonPasteFromClipboardClick();
    }
}

void MainFormCapture::SetHotKeys() {
    hotKeyRegistered_ = platform_.hotKey->grabF11();
    if (!hotKeyRegistered_)
        platform_.dialogs->showMessage(S("Global Hot-Key Error: couldn't assign F11"));
}

void MainFormCapture::UnSetHotKeys() {
    if (!hotKeyRegistered_)
        return;
    hotKeyRegistered_ = !platform_.hotKey->releaseF11();
    // Told once the capture has run and the window is back: a box now would come up over the
    // hidden window and take the place of the window to capture.
    releaseFailed_ = hotKeyRegistered_;
}

void MainFormCapture::HotKeyPressed() {
    if (!hotKeyRegistered_)
        return; // F11 belongs to another program
    UnSetHotKeys();
    c_.ButtonSelectWindowHotKey->setEnabled(true);
    arm(HotKeyWindow);
}

void MainFormCapture::JvClipboardMonitor1Change() {
    const bool picture = platform_.clipboard->hasImage();
    c_.ButtonPasteFromClipboard->setEnabled(picture); // its tray item follows (TrayPane)
}

// --- the capture

void MainFormCapture::CaptureTimerTimer() {
    form_.CaptureTimer.stop();
    const Running running(*this);
    switch (captureTimerTag_) {
    case Area:
        ProcessScreenCap();
        break;
    case Clipboard:
        ProcessClipboardPaste();
        break;
    case PickedWindow:
        if (state_.PickedWindow != 0)
            ProcessWindowCapture();
        state_.PickedWindow = 0;
        break;
    case HotKeyWindow:
        ProcessHotkeyCapture();
        break;
    default:
        break;
    }
    // A trigger that overwrote another's kind must not leave the window off the screen.
    unpark();
    if (releaseFailed_) {
        releaseFailed_ = false;
        showError(S("Global Hot-Key Error: couldn't release F11"));
    }
}

void MainFormCapture::ProcessScreenCap() {
    ScreenGrabber& screen = *platform_.screen;
    const bool primaryOnly = prefs().isChecked(S("OptUsePrimaryMonitor"));
    const QRect rect =
        CaptureRectangle(screen.virtualDesktop(), screen.primaryMonitor(), primaryOnly);
    const QImage shot = screen.grabScreen(rect);
    if (shot.isNull()) {
        bringBack(BringBack::Unpark);
        const GrabFailure failure = screen.lastFailure();
        if (!failure.cancelled)
            showError(CaptureErrorText(failure));
        return;
    }
    const QImage area = areaSelector_ != nullptr
                            ? areaSelector_->selectArea(shot, rect, primaryOnly, &form_)
                            : QImage();
    unpark();
    state_.CropCapturePath.clear();
    if (area.isNull() || area.width() < 1 || area.height() < 1)
        return; // cancelled
    state_.CropCapturePath = HandOver(BmpCapture(area), S("Capture"), BringBack::Nothing);
}

void MainFormCapture::ProcessWindowCapture() {
    platform_.screen->activateWindow(state_.PickedWindow);
    captureWindow(state_.PickedWindow, BringBack::Unpark);
}

void MainFormCapture::ProcessHotkeyCapture() {
    captureWindow(platform_.screen->activeWindow(), BringBack::Restore);
}

void MainFormCapture::captureWindow(NativeWindow window, BringBack how) {
    ScreenGrabber& screen = *platform_.screen;
    const QImage picture = window != 0 ? screen.grabWindow(window) : QImage();
    const QString title = window != 0 ? screen.windowTitle(window) : QString();
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        bringBack(how);
        const GrabFailure failure = window != 0 ? screen.lastFailure() : GrabFailure();
        if (!failure.cancelled)
            showError(CaptureErrorText(failure));
        return;
    }
    HandOver(BmpCapture(picture), title, how);
}

void MainFormCapture::ProcessClipboardPaste() {
    if (!platform_.clipboard->hasImage()) {
        // Where the desktop shows the clipboard only to the program in front, it only looks empty.
        showError(platform_.clipboard->readableNow()
                      ? S("Clipboard error")
                      : S("Clipboard error: the clipboard can be read only while this program's "
                          "window is in front; click the window, then paste"));
        return;
    }
    // Another program's picture is taken as the file it offers, which the program's own decoders
    // read row by row; the toolkit's image is only for what comes in no such form (it refuses
    // large pictures).
    const QByteArray encoded = platform_.clipboard->encodedImage();
    const QString extension = EncodedPictureExtension(encoded);
    if (!extension.isEmpty()) {
        HandOver({extension, [&encoded](const QString& path) { SaveCaptureBytes(encoded, path); },
                  [&encoded] { return QImage::fromData(encoded); }},
                 S("Clipboard"), BringBack::Nothing);
        return;
    }
    const QImage picture = platform_.clipboard->image();
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
        showError(S("Capture Error"));
        return;
    }
    HandOver(BmpCapture(picture), S("Clipboard"), BringBack::Nothing);
}

} // namespace vimbra
