// The tray icon and its menu, minimising into the tray, the captures folder, the notifications
// of uploads that end out of sight, and Exit while an upload runs.
#include "CaptureFakes.h"
#include "LoopbackHosts.h"
#include "MainFormFixture.h"

#include "HostEmulator.h"
#include "app/Startup.h"
#include "app/capture/MainFormCapture.h"
#include "app/handoff/HandOffTarget.h"
#include "app/log/UploadLogController.h"
#include "app/tray/TrayPane.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "storage/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vimbra;

namespace {

class TrayTest : public MainFormFixture {
protected:
    static QMenu* menuOf(const fake::FakeTrayIcon& tray) { return tray.menu.data(); }
    // Minimises the window and lets the tray take it.
    static void minimise(QWidget& window) {
        window.showMinimized();
        QCoreApplication::processEvents();
    }
};

TEST_F(TrayTest, IconShowsTheMenuOfTheSourcesOfPicturesInOrder) {
    auto form = makeForm();
    EXPECT_TRUE(fp.tray->visible);
    EXPECT_FALSE(fp.tray->icon.isNull());
    EXPECT_EQ(fp.tray->toolTip, QStringLiteral("Vimbra Uploader"));
    QMenu* menu = menuOf(*fp.tray);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("TrayMenu"));

    const auto& c = form->controls();
    struct Item {
        const char* name;
        const char* caption; // empty for a separator
        QAction* action;     // the main window's own action, where it has one
    } expected[] = {
        {"SelectFiles1", "Select files to upload", c.SelectFiles1},
        {"ScreenCapture1", "Take a screen capture (Area)", c.ScreenCapture1},
        {"SelectawindowAerolivethumbs1", "Select a window (Aero live thumbs)",
         c.SelectawindowAerolivethumbs1},
        {"CaptureactivewindowF111", "Capture active window (F11 Hotkey)",
         c.CaptureactivewindowF111},
        {"Pastefromclipboard1", "Paste from clipboard", c.Pastefromclipboard1},
        {"N1", "", nullptr},
        {"Opencapturesfolder1", "Open captures folder", nullptr},
        {"N2", "", nullptr},
        {"Exit1", "Exit", nullptr},
    };
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(items[i]->objectName(), QLatin1String(e.name));
        EXPECT_EQ(items[i]->isSeparator(), *e.caption == '\0');
        EXPECT_EQ(items[i]->text(), QLatin1String(e.caption));
        if (e.action != nullptr) {
            EXPECT_EQ(items[i], e.action);
        }
    }
}

// An item runs its button's action also while the button is disabled.
TEST_F(TrayTest, ItemsRunTheirButtonsActionsWhateverTheButtonsState) {
    fp.windows->pickerAvailable = false; // no window picker: its button is disabled
    auto form = makeForm();
    vimbra::fake::FakeAreaSelector selector;
    vimbra::fake::FakeWindowPicker picker;
    form->capture().setAreaSelector(&selector);
    form->capture().setWindowPicker(&picker);
    const auto& c = form->controls();
    const QList<QAction*> items = menuOf(*fp.tray)->actions();
    ASSERT_FALSE(c.ButtonSelectAeroWindow->isEnabled());

    // The captures are connected elsewhere; here each item must reach its action.
    for (QAction* capture :
         {c.ScreenCapture1, c.SelectawindowAerolivethumbs1, c.CaptureactivewindowF111}) {
        SCOPED_TRACE(capture->objectName().toStdString());
        EXPECT_TRUE(capture->isEnabled());
        QSignalSpy ran(capture, &QAction::triggered);
        items[items.indexOf(capture)]->trigger();
        EXPECT_EQ(ran.count(), 1);
    }

    fp.dialogs->shown.clear(); // the area capture's usage hint
    c.ButtonSelectFiles->setEnabled(false);
    items[0]->trigger(); // "Select files to upload": the file dialog asks, cancelled
    ASSERT_EQ(fp.dialogs->shown.size(), 1u);
    EXPECT_EQ(fp.dialogs->shown[0].what, QStringLiteral("open"));
    EXPECT_EQ(fp.dialogs->shown[0].text, QStringLiteral("Select files to upload"));

    c.ButtonOpenFolder->setEnabled(false);
    form->tray().Opencapturesfolder1()->trigger();
    EXPECT_EQ(fp.shell->openedPaths, QStringList{form->state().CapturesFolder});
}

TEST_F(TrayTest, PasteItemFollowsItsButton) {
    for (const bool imageAtStart : {false, true}) {
        SCOPED_TRACE(imageAtStart ? "picture on the clipboard" : "no picture");
        fp.clipboard->imageValue = imageAtStart ? QImage(2, 2, QImage::Format_RGB32) : QImage();
        auto form = makeForm();
        QToolButton* button = form->controls().ButtonPasteFromClipboard;
        QAction* item = form->controls().Pastefromclipboard1;
        QCoreApplication::processEvents(); // the clipboard is first asked from the event loop
        EXPECT_EQ(item->isEnabled(), imageAtStart);
        for (const bool enabled : {true, false, true}) {
            button->setEnabled(enabled);
            EXPECT_EQ(item->isEnabled(), enabled);
        }
    }
}

TEST_F(TrayTest, MinimiseHidesIntoTheTrayOnlyWhenATrayShowsTheIcon) {
    struct Case {
        const char* name;
        bool trayAvailable;
    } cases[] = {{"tray", true}, {"no tray", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        fp.tray->trayAvailable = k.trayAvailable;
        const int fronts = fp.windows->bringToFrontCalls;
        auto form = makeForm();
        form->show();
        minimise(*form);
        EXPECT_TRUE(form->isMinimized());
        // Hidden, the window has no taskbar entry; without a tray it keeps it.
        EXPECT_EQ(form->isHidden(), k.trayAvailable);

        // The tray icon's activation and the show request of another program bring it back.
        const std::function<void()> comeBack[] = {
            [&] { fp.tray->activate(); },
            [&] { form->upload().handOffTarget().ShowRequest(false); }};
        for (const auto& back : comeBack) {
            back();
            EXPECT_TRUE(form->isVisible());
            EXPECT_FALSE(form->isMinimized());
            minimise(*form);
        }
        EXPECT_EQ(fp.windows->bringToFrontCalls, fronts + 2);
    }
}

// A tray that goes away while the window is in it: the window comes back minimised.
TEST_F(TrayTest, WindowHiddenInATrayThatGoesAwayComesBackMinimised) {
    auto form = makeForm();
    form->show();
    minimise(*form);
    ASSERT_TRUE(form->isHidden());
    fp.tray->trayAvailable = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 10000));
    EXPECT_TRUE(form->isMinimized());
}

TEST_F(TrayTest, WithoutATrayIconTheWindowMinimisesNormally) {
    fp.platform.tray.reset();
    fp.tray = nullptr;
    auto form = makeForm();
    form->show();
    minimise(*form);
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
    form->controls().ButtonPasteFromClipboard->setEnabled(true); // the menu still follows
    EXPECT_TRUE(form->controls().Pastefromclipboard1->isEnabled());
}

// The folder chosen in the settings window is the one opened, by the button and by the item.
TEST_F(TrayTest, CustomCapturesFolderChosenInTheSettingsIsOpened) {
    const QString custom = home.filePath(QStringLiteral("my shots"));
    ASSERT_TRUE(QDir().mkpath(custom));
    ProgramWindows w = StartProgram(fp.platform);
    TVimbraMainForm& form = *w.mainForm;
    const QString defaultFolder = form.state().CapturesFolder;

    form.controls().ButtonSettings->click();
    QWidget* settings = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("Settings") && top->isVisible())
            settings = top;
    ASSERT_NE(settings, nullptr);
    fp.dialogs->folderAnswers = {custom};
    auto* browse = settings->findChild<QToolButton*>(QStringLiteral("SpeedButton5"));
    ASSERT_NE(browse, nullptr);
    browse->click();
    settings->close();

    form.controls().ButtonOpenFolder->click();
    form.tray().Opencapturesfolder1()->trigger();
    const QString expected = custom + QLatin1Char('/');
    EXPECT_NE(expected, defaultFolder);
    EXPECT_EQ(fp.shell->openedPaths, QStringList({expected, expected}));
}

// A main window against the host emulator on loopback.
class TrayUploadTest : public WithLoopbackHosts<TrayTest> {
protected:
    QString picture(const QString& name) {
        const QString path = home.filePath(name);
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    static bool idle(TVimbraMainForm& form) {
        return form.upload().cycle().state() == UploadCycle::State::Idle;
    }

    StoredPreferences prefs{*fp.preferences};
};

TEST_F(TrayUploadTest, UploadEndingOutOfSightIsNotified) {
    auto form = makeForm();
    form->setPreferences(&prefs);
    form->show();
    UploadCycle& cycle = form->upload().cycle();

    cycle.QueueFiles({picture(QStringLiteral("seen.png"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu->uploads().size() == 1 && idle(*form); }));
    EXPECT_TRUE(fp.notifications->sent.empty()); // the window showed it

    minimise(*form);
    ASSERT_TRUE(form->isHidden());
    cycle.QueueFiles({picture(QStringLiteral("hidden.png"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu->uploads().size() == 2 && idle(*form); }));
    ASSERT_EQ(fp.notifications->sent.size(), 1u);
    EXPECT_EQ(fp.notifications->sent[0].summary, QStringLiteral("Picture sent!"));
    EXPECT_EQ(fp.notifications->sent[0].body, form->state().LastUploadUrl);
    EXPECT_TRUE(fp.notifications->sent[0].body.startsWith(QStringLiteral("http")));

    emulate([](hostemu::Options& o) { o.status["vimbra-upload"] = 500; });
    cycle.QueueFiles({picture(QStringLiteral("refused.png"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fp.notifications->sent.size() == 2 && idle(*form); }));
    EXPECT_EQ(fp.notifications->sent[1].summary, QStringLiteral("Send Error"));
    EXPECT_EQ(fp.notifications->sent[1].body, QStringLiteral("refused.png"));
}

// Exit from the tray while a picture is sent (the window hidden in the tray): the program's
// event loop ends, the request is aborted without a message, the rest of the queue is dropped
// and the upload log holds what it held.
TEST_F(TrayUploadTest, ExitDuringAnUploadEndsTheProgramAndLeavesTheLogWhole) {
    tick("OptEnableLogging", true);
    ProgramWindows w = StartProgram(fp.platform);
    TVimbraMainForm& form = *w.mainForm;
    UploadCycle& cycle = form.upload().cycle();
    cycle.QueueFiles({picture(QStringLiteral("logged.png"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return emu->uploads().size() == 1 && idle(form); }));
    ASSERT_EQ(form.controls().ListView1->topLevelItemCount(), 1);
    const QString logPath = form.uploadLog().LogFilePath();

    emulate([](hostemu::Options& o) { o.slowMs["vimbra-upload"] = 1500; });
    minimise(form);
    ASSERT_TRUE(form.isHidden());
    const auto uploadRequests = [&] {
        int n = 0;
        for (const auto& r : emu->requests())
            n += r.endpoint == "vimbra-upload" ? 1 : 0;
        return n;
    };
    // Exit is chosen while the picture's post waits for the host's answer.
    QTimer poll;
    poll.setInterval(2);
    bool exitChosen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (uploadRequests() < 2 || !form.upload().HttpCli1().busy())
            return;
        poll.stop();
        exitChosen = true;
        form.tray().Exit1()->trigger();
    });
    QTimer::singleShot(0, [&] {
        poll.start();
        cycle.QueueFiles(
            {picture(QStringLiteral("cut.png")), picture(QStringLiteral("never.png"))});
    });
    QTimer stuck; // a program that does not end fails the test
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    stuck.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_TRUE(exitChosen);
    EXPECT_FALSE(form.upload().HttpCli1().busy());
    EXPECT_FALSE(form.state().UploadInProgress);
    EXPECT_EQ(form.controls().FilesList->topLevelItemCount(), 0);
    EXPECT_TRUE(fp.dialogs->messages().isEmpty())
        << fp.dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(fp.notifications->sent.empty());
    // Nothing comes after the end: no tick is due to take another file, and the third picture
    // was never sent.
    EXPECT_FALSE(form.ContinueUploadsTimer.isActive());
    EXPECT_EQ(cycle.state(), UploadCycle::State::Idle);
    EXPECT_EQ(uploadRequests(), 2);

    // The log reads back as it was.
    w = ProgramWindows();
    EXPECT_TRUE(QFileInfo::exists(logPath));
    auto again = makeForm();
    EXPECT_EQ(again->controls().ListView1->topLevelItemCount(), 1);
}

} // namespace
