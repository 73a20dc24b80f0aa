#include "MainFormFixture.h"

#include "CaptureFakes.h"
#include "HostEmulator.h"
#include "app/capture/MainFormCapture.h"
#include "app/log/UploadLogController.h"
#include "controls/ClickLabel.h"
#include "controls/NImgButton.h"
#include "controls/ProgressBarVista.h"
#include "platform/fake/FakePlatform.h"
#include "storage/Preferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vimbra;

TEST_F(MainFormFixture, FirstStartShowsEveryControlAsLaidOut) {
    auto form = makeForm();
    const auto& c = form->controls();
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("vimbra.example Uploader v2.15 by makerworks.example"));
    EXPECT_EQ(form->size(), QSize(490, 478)); // pending and log panels cut off
    EXPECT_FALSE(form->pendingPanelShown());
    EXPECT_FALSE(form->logPanelShown());

    EXPECT_EQ(c.ComboBox1->count(), 2);
    EXPECT_EQ(c.ComboBox1->itemText(0), QStringLiteral("vimbra.example"));
    EXPECT_EQ(c.ComboBox1->itemText(1), QStringLiteral("korvel.example"));
    EXPECT_EQ(c.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(c.directlink->isChecked());
    EXPECT_EQ(c.ModeBox->currentIndex(), 2);
    EXPECT_EQ(c.ModeBox->currentText(), QStringLiteral("Only upload"));
    EXPECT_FALSE(c.ButtonCancel->isEnabled());
    EXPECT_FALSE(c.ButtonCopy->isEnabled());
    EXPECT_FALSE(c.ButtonVisit->isEnabled());
    EXPECT_FALSE(c.ButtonCopyImage->isEnabled());
    EXPECT_TRUE(c.ButtonAbout->isHidden());
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Idle."));
    EXPECT_EQ(c.Label2->text(), QStringLiteral("by www.makerworks.example"));
    EXPECT_EQ(c.ProgressBarVista1->value(), 0);
    EXPECT_EQ(c.ListView1->headerItem()->text(3), QStringLiteral("URL"));
    EXPECT_EQ(c.FilesList->columnWidth(0), 370);
    EXPECT_EQ(c.ButtonSelectWindowHotKey->toolTip(),
              QStringLiteral("Capture active window (F11 Hotkey)"));
    EXPECT_TRUE(c.ListView1->isEnabled());
    EXPECT_TRUE(c.MNImgButton1->isEnabled());
    EXPECT_EQ(c.Label6->text(), QStringLiteral("Logs"));

    const AppState& s = form->state();
    EXPECT_FALSE(s.ExtraInstanceFlag);
    EXPECT_FALSE(s.UploadInProgress);
    EXPECT_EQ(s.AppDataFolder, home.path() + QStringLiteral("/Vimbra Uploader/"));
    EXPECT_EQ(s.CapturesFolder, home.path() + QStringLiteral("/Vimbra Uploader/Captures/"));
    EXPECT_TRUE(QDir(s.CapturesFolder).exists());
    EXPECT_TRUE(fp.dialogs->shown.empty());
    EXPECT_TRUE(s.TaskbarProgressAvailable);
}

TEST_F(MainFormFixture, ExtraInstanceSwitchesTheLogOff) {
    auto form = makeForm(/*extraInstance=*/true);
    const auto& c = form->controls();
    EXPECT_TRUE(form->state().ExtraInstanceFlag);
    EXPECT_EQ(c.Label6->text(), QStringLiteral("Logging disabled while extra instance is running"));
    EXPECT_EQ(c.Label6->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(c.MNImgButton1->isEnabled());
    EXPECT_TRUE(c.MNImgButton1->shownPicture().isNull()); // it has no disabled picture
    EXPECT_FALSE(c.ListView1->isEnabled());
    EXPECT_TRUE(c.Bevel3->isHidden());
    // Uploading stays possible.
    EXPECT_TRUE(c.ButtonSelectFiles->isEnabled());
}

TEST_F(MainFormFixture, CaptureButtonsFollowWhatTheSystemOffers) {
    struct Case {
        bool picker, clipboardImage;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& k : cases) {
        fp.windows->pickerAvailable = k.picker;
        fp.clipboard->imageValue = k.clipboardImage ? QImage(4, 4, QImage::Format_RGB32) : QImage();
        auto form = makeForm();
        fake::FakeAreaSelector selector;
        fake::FakeWindowPicker picker;
        form->capture().setAreaSelector(&selector);
        form->capture().setWindowPicker(&picker);
        const auto& c = form->controls();
        // The clipboard is first asked once the event loop runs.
        EXPECT_FALSE(c.ButtonPasteFromClipboard->isEnabled());
        QCoreApplication::processEvents();
        EXPECT_EQ(c.ButtonSelectAeroWindow->isEnabled(), k.picker);
        EXPECT_EQ(c.ButtonPasteFromClipboard->isEnabled(), k.clipboardImage);
        EXPECT_EQ(c.Pastefromclipboard1->isEnabled(), k.clipboardImage);
        EXPECT_TRUE(c.ButtonSelectFiles->isEnabled());
        EXPECT_TRUE(c.ButtonCaptureArea->isEnabled());
        EXPECT_TRUE(c.ButtonSelectWindowHotKey->isEnabled());
    }
}

TEST_F(MainFormFixture, FolderThatCannotBeMadeIsReportedAndStartGoesOn) {
    // The data folder is a plain file: nothing can be created below it.
    const QString blocker = home.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    fp.paths->appData = blocker;
    auto form = makeForm();
    EXPECT_EQ(
        fp.dialogs->messages(),
        QStringList({QStringLiteral("Critical error: couldn't create AppData folder"),
                     QStringLiteral("Critical error: couldn't create AppData\\Captures folder")}));
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("vimbra.example Uploader v2.15 by makerworks.example"));
}

TEST_F(MainFormFixture, ExistingFoldersAreLeftAloneWithoutMessages) {
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Vimbra Uploader/Captures"))));
    auto form = makeForm();
    EXPECT_TRUE(fp.dialogs->shown.empty());
}

namespace {
struct TickedPreferences final : Preferences {
    bool checkVersion = true;
    bool isChecked(const QString& control) const override {
        return control == QLatin1String("OptCheckNewVersion") && checkVersion;
    }
    QString text(const QString&) const override { return {}; }
};

// The version endpoint on loopback, answering that version 2.16 is out.
struct NewerVersionOnLoopback {
    explicit NewerVersionOnLoopback(HostAddresses& hosts) : emulator(Options()) {
        EXPECT_GT(emulator.start(0), 0);
        for (const auto& [key, value] : emulator.configValues())
            store.setValue(QString::fromStdString(key), QString::fromStdString(value));
        hosts = HostAddresses::Load(store);
    }
    static hostemu::Options Options() {
        hostemu::Options o;
        o.versionAnswer = "VimbraUploader\r\n216\r\n";
        return o;
    }
    hostemu::HostEmulator emulator;
    fake::MemoryPreferenceStore store;
};
} // namespace

TEST_F(MainFormFixture, FirstTickWaitsForTheVisibleWindowChecksTheVersionAndRunsOnce) {
    NewerVersionOnLoopback endpoint(hosts);
    fp.dialogs->confirmAnswers = {false}; // "New version found! Download?" -> No
    auto form = makeForm();
    TickedPreferences prefs;
    form->setPreferences(&prefs);
    int handOffs = 0;
    form->HandOffCommandLine = [&] {
        ++handOffs;
        return true;
    };
    QSignalSpy done(form.get(), &TVimbraMainForm::firstTickDone);
    ASSERT_TRUE(form->Timer1.isActive());
    ASSERT_EQ(form->Timer1.interval(), 500);
    // While hidden the tick only re-arms itself.
    QSignalSpy tick(&form->Timer1, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(3000));
    EXPECT_EQ(form->firstTickRuns(), 0);
    EXPECT_TRUE(form->Timer1.isActive());

    form->show();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(form->firstTickRuns(), 1);
    ASSERT_EQ(fp.dialogs->shown.size(), 1u);
    EXPECT_EQ(fp.dialogs->shown[0].text, QStringLiteral("New version found! Download?"));
    EXPECT_TRUE(fp.shell->openedUrls.isEmpty());
    EXPECT_TRUE(form->controls().Button1->isEnabled());
    EXPECT_EQ(handOffs, 1);
    EXPECT_EQ(fp.windows->bringToFrontCalls, 1);
    EXPECT_TRUE(form->ContinueUploadsTimer.isActive());
    EXPECT_FALSE(form->Timer1.isActive()); // nothing is left to run a second time
}

TEST_F(MainFormFixture, FirstTickSkipsTheVersionCheckWhenNotWanted) {
    NewerVersionOnLoopback endpoint(hosts);
    auto form = makeForm();
    TickedPreferences prefs;
    prefs.checkVersion = false;
    form->setPreferences(&prefs);
    form->HandOffCommandLine = [] { return false; };
    QSignalSpy done(form.get(), &TVimbraMainForm::firstTickDone);
    form->show();
    ASSERT_TRUE(done.wait(3000));
    EXPECT_TRUE(fp.dialogs->shown.empty());
    EXPECT_TRUE(endpoint.emulator.requests().empty());
    EXPECT_FALSE(form->ContinueUploadsTimer.isActive());
}

TEST_F(MainFormFixture, AcceptingTheNewVersionOpensTheDownloadPageAndEnds) {
    NewerVersionOnLoopback endpoint(hosts);
    fp.dialogs->confirmAnswers = {true};
    auto form = makeForm();
    form->show();
    QSignalSpy closed(form.get(), &QObject::destroyed);
    form->controls().Button1->click();
    EXPECT_EQ(fp.shell->openedUrls, QStringList{hosts.downloadPage});
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 3000);
}

TEST_F(MainFormFixture, FlatButtonHintGoesToTheStatusBarWhileHovered) {
    auto form = makeForm();
    form->show();
    const auto& c = form->controls();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(c.ButtonSettings, &enter);
    EXPECT_EQ(c.StatusBar1->currentMessage(), QStringLiteral("Settings"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c.ButtonSettings, &leave);
    EXPECT_EQ(c.StatusBar1->currentMessage(), QString());
}

TEST_F(MainFormFixture, DraggingTheBackgroundMovesTheWindow) {
    auto form = makeForm();
    form->show();
    QMouseEvent hover(QEvent::MouseMove, QPointF(300, 440), QPointF(300, 440), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &hover);
    EXPECT_EQ(fp.windows->systemMoves, 0);
    QMouseEvent drag(QEvent::MouseMove, QPointF(300, 440), QPointF(300, 440), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drag);
    EXPECT_EQ(fp.windows->systemMoves, 1);
}

TEST_F(MainFormFixture, PanelsWidenAndHeightenTheClientArea) {
    auto form = makeForm();
    const auto& c = form->controls();
    form->setPendingPanelShown(true);
    EXPECT_EQ(form->size(), QSize(994, 478));
    EXPECT_FALSE(c.FilesList->isHidden());
    form->setLogPanelShown(true);
    EXPECT_EQ(form->size(), QSize(994, 654));
    EXPECT_FALSE(c.ListView1->isHidden());
    form->setPendingPanelShown(false);
    EXPECT_EQ(form->size(), QSize(490, 654));
    EXPECT_TRUE(c.FilesList->isHidden());
    form->show();
    EXPECT_EQ(c.StatusBar1->geometry(), QRect(0, 635, 490, 19));
}

TEST_F(MainFormFixture, LogButtonShowsAndHidesTheLogPanel) {
    auto form = makeForm();
    form->show();
    const auto& c = form->controls();
    ASSERT_FALSE(form->logPanelShown());
    c.MNImgButton1->clicked();
    EXPECT_TRUE(form->logPanelShown());
    EXPECT_FALSE(c.ListView1->isHidden());
    EXPECT_EQ(form->height(), 654);
    c.MNImgButton1->clicked();
    EXPECT_FALSE(form->logPanelShown());
    EXPECT_TRUE(c.ListView1->isHidden());
    EXPECT_EQ(form->size(), QSize(490, 478));
}

TEST_F(MainFormFixture, ExtraInstanceNeitherReadsNorWritesTheLogFile) {
    const QString folder = home.filePath(QStringLiteral("Vimbra Uploader"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Captures")));
    const QString log = folder + QStringLiteral("/SendLog.log");
    const QByteArray stored = "<LVItem>\r\n  <Date>01.12.26 10:00:00</Date>\r\n"
                              "  <Filename>/a.png</Filename>\r\n  <Comment>first</Comment>\r\n"
                              "  <URL>http://vimbra.example/a</URL>\r\n</LVItem>\r\n";
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    const std::vector<QStringList> storedRows{{QStringLiteral("01.12.26 10:00:00"),
                                               QStringLiteral("/a.png"), QStringLiteral("first"),
                                               QStringLiteral("http://vimbra.example/a")}};
    {
        auto full = makeForm(); // the fixture is a log the program reads
        EXPECT_EQ(full->uploadLog().Table().rows, storedRows);
    }

    auto extra = makeForm(/*extraInstance=*/true);
    const auto& c = extra->controls();
    UploadLogController& extraLog = extra->uploadLog();
    EXPECT_TRUE(extraLog.Table().rows.empty()); // not read
    EXPECT_FALSE(c.ListView1->isEnabled());     // nor shown
    EXPECT_FALSE(c.MNImgButton1->isEnabled());
    // Nor written, whatever changes the list in memory.
    extraLog.AddLog(QStringLiteral("http://vimbra.example/b"), QStringLiteral("/b.png"));
    ASSERT_GE(c.ListView1->topLevelItemCount(), 1);
    c.ListView1->topLevelItem(c.ListView1->topLevelItemCount() - 1)->setSelected(true);
    fp.dialogs->inputAnswers = {QStringLiteral("note")};
    extraLog.EditComment1Click();
    extraLog.Deleteselected1Click();
    extraLog.AddLog(QStringLiteral("http://vimbra.example/c"), QStringLiteral("/c.png"));
    extraLog.DeleteAll1Click();
    EXPECT_TRUE(extraLog.SaveLoggingLog());
    extra->show();
    extra->close();
    extra.reset();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
}

TEST_F(MainFormFixture, SideButtonsAndLinksReachTheDesktop) {
    auto form = makeForm();
    const auto& c = form->controls();
    c.ButtonOpenFolder->click();
    EXPECT_EQ(fp.shell->openedPaths, QStringList{form->state().CapturesFolder});
    QTest::mouseClick(c.Label2, Qt::LeftButton);
    QTest::mouseClick(c.Image2, Qt::LeftButton);
    EXPECT_EQ(fp.shell->openedUrls, QStringList({hosts.makerHomePage(), hosts.donationPage()}));
    form->state().LastPictureClip = QImage(3, 2, QImage::Format_RGB32);
    c.ButtonCopyImage->setEnabled(true);
    c.ButtonCopyImage->click();
    EXPECT_EQ(fp.clipboard->image().size(), QSize(3, 2));
}
