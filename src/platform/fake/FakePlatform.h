#pragma once
// Fakes of every platform interface, for tests: no screen, no disk outside a given folder, no
// desktop. Dialog answers are scripted in advance; every question asked is recorded.
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/PreferenceStore.h"
#include "platform/ShellOpen.h"
#include "platform/SingleInstance.h"
#include "platform/TaskbarProgress.h"
#include "platform/TrayIcon.h"
#include "platform/WindowSystem.h"
#include "platform/fake/FakeCapture.h"
#include "platform/fake/FakeHandOff.h"

#include <QIcon>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

namespace vimbra::fake {

class FakePaths final : public Paths {
public:
    QString appData; // returned by GetAppDataPath
    QString temp;    // returned by GetTempFolder (should end with the separator)
    QString GetAppDataPath() const override { return appData; }
    QString GetTempFolder() const override { return temp; }
};

class FakeSingleInstance final : public SingleInstance {
public:
    bool otherInstanceRunning = false;
    bool released = false;
    bool tryAcquire() override { return !otherInstanceRunning; }
    void release() override { released = true; }
};

class MemoryPreferenceStore final : public PreferenceStore {
public:
    QMap<QString, QString> values;
    int syncCount = 0;
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& v) override { values.insert(key, v); }
    void sync() override { ++syncCount; }
};

// Scripted dialogs. Each question takes the next answer of its queue; an empty queue gives the
// "cancel" answer (No, nullopt, no files). Everything shown is recorded in `shown`.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString what;  // "message", "confirm", "choose", "input", "open", "save", "folder"
        QString text;  // message text, or the title/caption
        QString extra; // input: initial text; folder: start folder; choose: buttons by "/"
    };
    std::vector<Shown> shown;
    std::deque<bool> confirmAnswers;
    std::deque<int> chooseAnswers; // the index of the button; empty: -1 (no answer)
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    // Called on every question before it is answered (e.g. to act while the dialog "is open").
    std::function<void(const Shown&)> onShow;

    void showMessage(const QString& text, Kind kind) override;
    bool confirm(const QString& text) override;
    int choose(const QString& text, const QStringList& buttons) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
    QStringList openFiles(const FileDialogOptions& options) override;
    std::optional<QString> saveFile(const FileDialogOptions& options) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder) override;

    // The texts of all messages shown, in order.
    QStringList messages() const;

private:
    void record(Shown s);
};

class FakeShellOpen final : public ShellOpen {
public:
    // Every request, whatever the address: the callers' own checks are what tests look at. The
    // answer is the desktop's (false for an address that is not http or https).
    QStringList openedUrls;
    QStringList openedPaths;
    // A desktop where no browser can be started: every address is refused.
    bool noBrowser = false;
    bool openUrl(const QString& address) override;
    bool openPath(const QString& path) override {
        openedPaths << path;
        return true;
    }
};

class FakeClipboard final : public Clipboard {
    Q_OBJECT
public:
    QString textValue;
    QImage imageValue;
    // A picture another program offers as a file's bytes; image() then gives what the toolkit
    // makes of it (imageValue, null for a picture too large for it).
    QByteArray encodedValue;
    AfterExit afterExitValue = AfterExit::Kept;
    bool readable = true; // false: as on a desktop that shows the clipboard to the focused only
    void setText(const QString& text) override {
        textValue = text;
        imageValue = {};
        encodedValue.clear();
        Q_EMIT changed();
    }
    QString text() const override { return textValue; }
    void setImage(const QImage& image) override {
        imageValue = image;
        textValue.clear();
        encodedValue.clear();
        Q_EMIT changed();
    }
    void setEncodedImage(const QByteArray& bytes, const QImage& decoded = {}) {
        encodedValue = bytes;
        imageValue = decoded;
        textValue.clear();
        Q_EMIT changed();
    }
    bool hasImage() const override { return !imageValue.isNull() || !encodedValue.isEmpty(); }
    QImage image() const override { return imageValue; }
    QByteArray encodedImage() const override { return encodedValue; }
    AfterExit afterExit(const QString&) const override { return afterExitValue; }
    bool readableNow() const override { return readable; }
};

class FakeTaskbar final : public TaskbarProgress {
public:
    bool isAvailable = true;
    State state = State::None;
    std::uint64_t done = 0, total = 0;
    std::vector<State> states; // every state set, in order
    bool available() const override { return isAvailable; }
    void setState(State s) override {
        state = s;
        states.push_back(s);
    }
    void setValue(std::uint64_t d, std::uint64_t t) override {
        done = d;
        total = t;
    }
};

class FakeWindowSystem final : public WindowSystem {
public:
    bool pickerAvailable = false;
    int systemMoves = 0;
    int bringToFrontCalls = 0;
    bool windowPickerAvailable() const override { return pickerAvailable; }
    void startSystemMove(QWidget*) override { ++systemMoves; }
    void bringToFront(QWidget*) override { ++bringToFrontCalls; }
    void showHidden(QWidget* window) override {
        if (window != nullptr)
            window->show();
    }
};

class FakeClock final : public Clock {
public:
    QDateTime current = QDateTime(QDate(2026, 12, 15), QTime(16, 20, 5));
    QLocale loc = QLocale::c();
    QDateTime now() const override { return current; }
    QLocale locale() const override { return loc; }
};

// A tray whose presence a test decides; activate() plays the user's double-click.
class FakeTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    bool trayAvailable = true;
    QIcon icon;
    QString toolTip;
    QPointer<QMenu> menu;
    bool visible = false;
    bool available() const override { return trayAvailable; }
    void setIcon(const QIcon& i) override { icon = i; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenu(QMenu* m) override { menu = m; }
    void setVisible(bool v) override { visible = v; }
    bool isVisible() const override { return visible; }
    void activate() { Q_EMIT activated(); }
};

class FakeNotifications final : public DesktopNotifications {
public:
    struct Sent {
        QString summary;
        QString body;
    };
    std::vector<Sent> sent;
    void notify(const QString& summary, const QString& body) override {
        sent.push_back({summary, body});
    }
};

// A platform made of the fakes above, with typed access to each fake.
struct FakePlatform {
    FakePlatform();
    Platform platform;
    FakePaths* paths;
    FakeSingleInstance* singleInstance;
    MemoryPreferenceStore* preferences;
    ScriptedDialogs* dialogs;
    FakeShellOpen* shell;
    FakeClipboard* clipboard;
    FakeTaskbar* taskbar;
    FakeWindowSystem* windows;
    FakeClock* clock;
    FakeHandOffServer* handOff;
    FakeScreenGrabber* screen;
    FakeGlobalHotKey* hotKey;
    FakeTrayIcon* tray;
    FakeNotifications* notifications;
};

} // namespace vimbra::fake
