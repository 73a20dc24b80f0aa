// Capture commands from other processes (vimbra-send --area ...) as the started program takes
// them: through its hand-off channel into the captures, without bringing the window forward.
#include "CaptureFakes.h"

#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "app/tray/TrayPane.h"
#include "platform/CaptureCommands.h"
#include "platform/fake/FakePlatform.h"
#include "uplog/QStringPrinter.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <utility>

using namespace vimbra;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

QImage Picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    return img;
}

class CaptureCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fp.paths->appData = home.path();
        fp.paths->temp = home.filePath(S("tmp/"));
        ASSERT_TRUE(QDir().mkpath(fp.paths->temp));
        // Nothing here may leave the machine, nor a version check's answer get in the way.
        fp.preferences->values.insert(S("Hosts/VersionCheck"),
                                      S("http://127.0.0.1:9/apps/versioncheck.php?app=Vimbra"));
        fp.preferences->values.insert(S("OptCheckNewVersion_Checked"), S("false"));
        fp.preferences->values.insert(S("PopupMenu2_Tag"), S("1"));
    }

    // The program as vimbra-send starts it for a command: no arguments; the command arrives
    // before its first tick and is carried out after it.
    void start(const char* word, quint32 expectedReply = 1) {
        w = StartProgram(fp.platform);
        form().capture().setAreaSelector(&selector);
        form().capture().setWindowPicker(&picker);
        form().controls().ModeBox->setCurrentIndex(1); // "Only capture"
        EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S(word)}), expectedReply);
        QSignalSpy firstTick(&form(), &TVimbraMainForm::firstTickDone);
        ASSERT_TRUE(firstTick.wait(5000));
        // The command runs from the event loop after the tick has let it through.
        QCoreApplication::processEvents();
        // The first tick brings the window forward once (as at every start); the command, which
        // has run by now, adds nothing to that before its capture.
        fronts = fp.windows->bringToFrontCalls;
        fp.screen->onGrab = [this] { frontsAtGrab = fp.windows->bringToFrontCalls; };
    }
    TVimbraMainForm& form() { return *w.mainForm; }
    // Waits until the armed capture has run.
    void awaitCapture() {
        EXPECT_TRUE(form().CaptureTimer.isActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form().CaptureTimer.isActive(); }, 5000));
        QCoreApplication::processEvents();
    }
    QStringList stored() const {
        return QDir(w.mainForm->state().CapturesFolder).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir home;
    fake::FakePlatform fp;
    fake::FakeAreaSelector selector;
    fake::FakeWindowPicker picker;
    ProgramWindows w;
    int fronts = 0;
    int frontsAtGrab = -1;
};

} // namespace

TEST_F(CaptureCommandTest, AreaRunsTheAreaSelectionWithoutBringingTheWindowForward) {
    selector.answer = Picture(30, 20);
    start("area");
    EXPECT_EQ(form().capture().CaptureTimerTag(), MainFormCapture::Area);
    EXPECT_EQ(fp.screen->parks, 1);
    // A second command while the selection is open is not run: it would capture the first.
    fp.screen->onGrab = [this, once = true]() mutable {
        frontsAtGrab = fp.windows->bringToFrontCalls;
        if (std::exchange(once, false))
            form().capture().RunCaptureCommand(CaptureCommand::Area);
    };
    awaitCapture();
    EXPECT_EQ(selector.rects.size(), 1u);
    EXPECT_FALSE(form().CaptureTimer.isActive());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored()[0].endsWith(S("Capture.png"))) << stored()[0].toStdString();
    EXPECT_EQ(frontsAtGrab, fronts);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

// The active window now, as after F11: no key is held for it and the window is not minimised.
TEST_F(CaptureCommandTest, ActiveCapturesTheActiveWindowWithoutTheHotKey) {
    fp.screen->windows[5] = {S("Terminal"), Picture(50, 40)};
    fp.screen->active = 5;
    start("active");
    EXPECT_EQ(form().capture().CaptureTimerTag(), MainFormCapture::HotKeyWindow);
    EXPECT_EQ(fp.hotKey->grabs, 0);
    EXPECT_FALSE(form().isMinimized());
    awaitCapture();
    EXPECT_EQ(fp.screen->windowGrabs, std::vector<NativeWindow>{5});
    EXPECT_EQ(frontsAtGrab, fronts);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored()[0].endsWith(S("Terminal.png"))) << stored()[0].toStdString();
}

TEST_F(CaptureCommandTest, WindowRunsThePickerAndClipboardThePaste) {
    fp.screen->windows[7] = {S("Editor"), Picture(40, 30)};
    picker.answer = 7;
    fp.windows->pickerAvailable = false; // as the tray item, usable without live thumbnails
    start("window");
    EXPECT_EQ(picker.shown, 1);
    awaitCapture();
    EXPECT_EQ(fp.screen->windowGrabs, std::vector<NativeWindow>{7});

    fp.clipboard->setImage(Picture(8, 8));
    EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S("clipboard")}), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().CaptureTimer.isActive(); }, 5000));
    awaitCapture();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_TRUE(stored().join(u'|').contains(S("Clipboard.png")))
        << stored().join(u'|').toStdString();
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
}

// Where a capture cannot be used, the user is told why, once, as its button's hint says; an
// unknown command is not taken and does nothing.
TEST_F(CaptureCommandTest, AnUnavailableCaptureSaysWhyAndAnUnknownOneIsNotTaken) {
    fp.screen->isAvailable = false;
    fp.screen->reason = S("Screen captures need an X11 session");
    start("area");
    EXPECT_FALSE(form().CaptureTimer.isActive());
    EXPECT_EQ(fp.screen->parks, 0);
    EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Screen captures need an X11 session")});
    for (const char* word : {"window", "active"}) {
        fp.dialogs->shown.clear();
        fp.handOff->receive({HandOffKindText, HandOffCommandId, S(word)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fp.dialogs->messages().isEmpty(); }, 5000));
        EXPECT_EQ(fp.dialogs->messages(), QStringList{S("Screen captures need an X11 session")})
            << word;
        EXPECT_FALSE(form().CaptureTimer.isActive()) << word;
    }
    EXPECT_EQ(picker.shown, 0);

    fp.dialogs->shown.clear();
    EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S("screen")}), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    EXPECT_FALSE(form().CaptureTimer.isActive());
}

// A capture that waits for the desktop (its dialog open) waits in a nested event loop, and
// messages that come meanwhile are carried out then, not after it: a second command is dropped
// (it would open a second dialog), files are queued at once, and a show request is the way back:
// the wait ends as cancelled, nothing is said, and the window is back.
TEST_F(CaptureCommandTest, WhileACaptureWaitsCommandsAreDroppedFilesQueuedAndShowEndsTheWait) {
    const QString file = home.filePath(S("queued.png"));
    ASSERT_TRUE(Picture(4, 4).save(file));
    fp.screen->windows[5] = {S("Terminal"), Picture(50, 40)};
    fp.screen->active = 5;
    fp.screen->grabsWait = true;
    int pendingWhileWaiting = -1;
    std::size_t grabsWhileWaiting = 0;
    fp.screen->whileWaiting = [&, once = true]() mutable {
        if (std::exchange(once, false)) {
            EXPECT_TRUE(fp.screen->waiting);
            form().state().UploadInProgress = true; // the queue keeps what it gets
            EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S("active")}), 1u);
            EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S("window")}), 1u);
            // A sender of files: their text, then its show request, which neither ends the wait
            // nor puts the window over the desktop's dialog.
            EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffId, S("\"%1\"").arg(file)}), 1u);
            fp.handOff->receive({HandOffKindShow, HandOffId, {}});
            const int frontsBefore = fp.windows->bringToFrontCalls;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return form().controls().FilesList->topLevelItemCount() == 1; }, 5000));
            QCoreApplication::processEvents();
            pendingWhileWaiting = form().controls().FilesList->topLevelItemCount();
            grabsWhileWaiting = fp.screen->windowGrabs.size();
            EXPECT_EQ(fp.screen->cancels, 0);
            EXPECT_EQ(fp.windows->bringToFrontCalls, frontsBefore);
            // A show request on its own is the way back.
            fp.handOff->receive({HandOffKindShow, HandOffId, {}});
        }
    };
    start("active");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fp.screen->cancels > 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form().capture().CaptureRunning(); }, 5000));
    EXPECT_EQ(pendingWhileWaiting, 1);
    EXPECT_EQ(grabsWhileWaiting, 1u);
    EXPECT_EQ(fp.screen->windowGrabs.size(), 1u);
    EXPECT_EQ(picker.shown, 0);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    EXPECT_TRUE(form().isVisible());
    form().state().UploadInProgress = false;
}

// The picker's wait (the desktop's chooser open) likewise: a second pick asked for meanwhile is
// dropped, the first pick is kept and captured, and files handed over meanwhile are queued at once.
TEST_F(CaptureCommandTest, ASecondPickWhileTheChooserIsOpenIsDroppedAndTheFirstKept) {
    const QString file = home.filePath(S("queued.png"));
    ASSERT_TRUE(Picture(4, 4).save(file));
    fp.screen->windows[7] = {S("Editor"), Picture(40, 30)};
    picker.answer = 7;
    int pendingWhileShown = -1;
    picker.whileShown = [&] {
        // Only the first pick waits for the user.
        if (picker.shown > 1)
            return;
        form().state().UploadInProgress = true;
        EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffCommandId, S("window")}), 1u);
        EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffId, S("\"%1\"").arg(file)}), 1u);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form().controls().FilesList->topLevelItemCount() == 1; }, 5000));
        pendingWhileShown = form().controls().FilesList->topLevelItemCount();
        form().state().UploadInProgress = false;
    };
    start("window");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored().isEmpty(); }, 5000));
    QTest::qWait(0);
    EXPECT_EQ(pendingWhileShown, 1);
    EXPECT_EQ(picker.shown, 1);
    EXPECT_EQ(fp.screen->windowGrabs, std::vector<NativeWindow>{7});
    EXPECT_TRUE(stored()[0].endsWith(S("Editor.png"))) << stored()[0].toStdString();
}

// The tray is the way back too: opening its menu or clicking its icon while an area capture
// waits for the desktop ends the wait, and the hidden window comes back.
TEST_F(CaptureCommandTest, TheTrayEndsAWaitingCaptureAndTheWindowComesBack) {
    fp.screen->hideParked = true;
    fp.screen->grabsWait = true;
    for (const bool menu : {true, false}) {
        SCOPED_TRACE(menu ? "the menu" : "the icon");
        fp.screen->whileWaiting = [&] {
            EXPECT_FALSE(form().isVisible());
            if (menu)
                Q_EMIT form().tray().TrayMenu()->aboutToShow();
            else
                fp.tray->activate();
        };
        const int cancels = fp.screen->cancels;
        if (w.mainForm == nullptr)
            start("area");
        else
            form().capture().RunCaptureCommand(CaptureCommand::Area);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fp.screen->cancels > cancels; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form().capture().CaptureRunning(); }, 5000));
        EXPECT_TRUE(form().isVisible());
        EXPECT_TRUE(selector.rects.empty());
        EXPECT_TRUE(fp.dialogs->messages().isEmpty());
    }
}
