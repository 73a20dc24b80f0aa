#include "app/Startup.h"
#include "app/AboutWindow.h"
#include "app/TVimbraMainForm.h"
#include "app/capture/MainFormCapture.h"
#include "app/upload/MainFormUpload.h"
#include "app/upload/UploadCycle.h"
#include "controls/AboutForm.h"
#include "platform/fake/FakePlatform.h"
#include "settings/SettingsWindow.h"
#include "uplog/QStringPrinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {
struct StartupFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fp.paths->appData = home.path();
        // Nothing a test starts may leave the machine (the first tick checks the version).
        fp.preferences->values.insert(
            QStringLiteral("Hosts/VersionCheck"),
            QStringLiteral("http://127.0.0.1:9/apps/versioncheck.php?app=VimbraUploader"));
    }
    QTemporaryDir home;
    fake::FakePlatform fp;
};
} // namespace

TEST_F(StartupFixture, CapturesFolderFollowsTheRestoredPreferences) {
    struct Case {
        const char* useCustom;
        const char* folderEdit;
        QString expected; // "<default>" for the folder below the application data
        bool told = false;
    } cases[] = {
        {nullptr, nullptr, QStringLiteral("<default>")},
        {"true", nullptr, QStringLiteral("screenshot/")},
        {"true", "/data/shots", QStringLiteral("/data/shots/")},
        {"false", "/data/shots", QStringLiteral("<default>")},
        // Stored empty, or in a form the store could not read: never the working folder.
        {"true", "", QStringLiteral("<default>"), true},
        {"false", "", QStringLiteral("<default>")},
    };
    const QString defaultFolder = home.path() + QStringLiteral("/Vimbra Uploader/Captures/");
    for (const auto& k : cases) {
        for (const auto& k2 :
             {"UseCustomFolder_Checked", "UseAppFolder_Checked", "FolderEdit_Text"})
            fp.preferences->values.remove(QLatin1String(k2));
        if (k.useCustom) {
            fp.preferences->values.insert(QStringLiteral("UseCustomFolder_Checked"),
                                          QLatin1String(k.useCustom));
            fp.preferences->values.insert(QStringLiteral("UseAppFolder_Checked"),
                                          QLatin1String(k.useCustom) == QLatin1String("true")
                                              ? QStringLiteral("false")
                                              : QStringLiteral("true"));
        }
        if (k.folderEdit)
            fp.preferences->values.insert(QStringLiteral("FolderEdit_Text"),
                                          QLatin1String(k.folderEdit));
        fp.dialogs->shown.clear();
        ProgramWindows w = StartProgram(fp.platform);
        EXPECT_EQ(w.mainForm->state().CapturesFolder,
                  k.expected == QLatin1String("<default>") ? defaultFolder : k.expected);
        const QStringList messages = fp.dialogs->messages();
        EXPECT_EQ(messages.size(), k.told ? 1 : 0) << messages.join(u'\n').toStdString();
        if (k.told && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].contains(defaultFolder));
        }
    }
}

TEST_F(StartupFixture, CaptureDatePatternIsBuiltAtStartAndWhenTheSettingsWindowCloses) {
    fp.preferences->values.insert(QStringLiteral("Japanese_Checked"), QStringLiteral("false"));
    fp.preferences->values.insert(QStringLiteral("European_Checked"), QStringLiteral("true"));
    ProgramWindows w = StartProgram(fp.platform);
    const QString& pattern = w.mainForm->capture().names().CaptureDatePattern;
    EXPECT_EQ(pattern, QStringLiteral("dd-mm-yyyy - hh.nn.ss"));
    w.settings->show();
    w.settings->button(QStringLiteral("OptUseMs"))->setChecked(true);
    EXPECT_EQ(pattern, QStringLiteral("dd-mm-yyyy - hh.nn.ss")); // only once it closes
    w.settings->close();
    EXPECT_EQ(pattern, QStringLiteral("dd-mm-yyyy - hh.nn.ss.zzz"));
}

TEST_F(StartupFixture, SettingsButtonOpensTheSettingsWindowAndASecondCopyIsAnExtraInstance) {
    fp.singleInstance->otherInstanceRunning = true;
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_TRUE(w.mainForm->isVisible());
    EXPECT_TRUE(w.mainForm->state().ExtraInstanceFlag);
    EXPECT_FALSE(w.settings->isVisible());
    w.mainForm->controls().ButtonSettings->click();
    EXPECT_TRUE(w.settings->isVisible());
    EXPECT_EQ(w.settings->windowTitle(), QStringLiteral("Settings"));
}

// Only the full instance takes hand-offs; what they do to the main window.
TEST_F(StartupFixture, TheFullInstanceListensAndAnswers) {
    const QString picture = home.filePath(QStringLiteral("a b.jpg"));
    QFile(picture).open(QIODevice::WriteOnly);
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_TRUE(fp.handOff->listening);
    ASSERT_EQ(w.mainForm->controls().ComboBox1->currentIndex(), 0);

    EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffId,
                                   QLatin1Char('"') + picture + QStringLiteral("\" korvel")}),
              1u);
    // Taken at once, queued after the first tick.
    const QTreeWidget* pending = w.mainForm->controls().FilesList;
    EXPECT_EQ(pending->topLevelItemCount(), 0);
    QSignalSpy firstTick(w.mainForm.get(), &TVimbraMainForm::firstTickDone);
    ASSERT_TRUE(firstTick.wait(5000));
    ASSERT_EQ(pending->topLevelItemCount(), 1);
    EXPECT_EQ(pending->topLevelItem(0)->text(0), picture);
    EXPECT_EQ(w.mainForm->controls().ComboBox1->currentIndex(), 1);
    EXPECT_TRUE(w.mainForm->ContinueUploadsTimer.isActive());
    w.mainForm->ContinueUploadsTimer.stop();

    w.mainForm->showMinimized();
    const int before = fp.windows->bringToFrontCalls;
    fp.handOff->receive({HandOffKindShow, 71420, {}});
    EXPECT_EQ(fp.windows->bringToFrontCalls, before);
    fp.handOff->receive({HandOffKindShow, HandOffId, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fp.windows->bringToFrontCalls == before + 1; }));
    EXPECT_TRUE(w.mainForm->isVisible());
}

TEST_F(StartupFixture, AnExtraInstanceDoesNotListen) {
    fp.singleInstance->otherInstanceRunning = true;
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_FALSE(fp.handOff->listening);
    EXPECT_EQ(w.handOff, nullptr);
}

// What a killed run left in the temporary folder goes when the full instance starts; an extra
// instance leaves it, since the run that made it may still be going.
TEST_F(StartupFixture, OnlyTheFullInstanceClearsLeftoverTemporaryFiles) {
    const QString temp = home.filePath(QStringLiteral("tmp/"));
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("prepared-Ab12Cd")));
    fp.paths->temp = temp;
    const QStringList leftovers = {temp + QStringLiteral("prepared-Ab12Cd/shot.png"),
                                   temp + QStringLiteral("Window 2026-01-02.bmp")};
    for (const QString& f : leftovers)
        QFile(f).open(QIODevice::WriteOnly);

    fp.singleInstance->otherInstanceRunning = true;
    {
        ProgramWindows extra = StartProgram(fp.platform);
        for (const QString& f : leftovers)
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    }
    fp.singleInstance->otherInstanceRunning = false;
    ProgramWindows full = StartProgram(fp.platform);
    for (const QString& f : leftovers)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_FALSE(QDir(temp + QStringLiteral("prepared-Ab12Cd")).exists());
    EXPECT_TRUE(QDir(temp).exists());
}

TEST_F(StartupFixture, AboutWindowIsMadeWhenFirstAskedForAndKept) {
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_EQ(w.about->made(), nullptr);
    for (int click = 0; click < 2; ++click) {
        // The window is modal: closed again from the loop it runs.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        w.mainForm->controls().ButtonAbout->click();
        ASSERT_NE(w.about->made(), nullptr);
        EXPECT_EQ(&w.about->form(), w.about->made());
    }
    TAboutForm& about = w.about->form();
    EXPECT_FALSE(about.testAttribute(Qt::WA_QuitOnClose)); // closing it never ends the program
    EXPECT_EQ(about.toolTipDuration(), 10000);
}

// Files handed over while the program starts come after its command line's; "Close app after
// upload" waits for the first tick, and as the program ends it stops listening and lets the
// single-instance lock go before anything else.
TEST_F(StartupFixture, HandOffsWaitForTheCommandLineAndEndingLetsGoOfTheChannelFirst) {
    const QString first = home.filePath(QStringLiteral("first.png"));
    const QString second = home.filePath(QStringLiteral("second.png"));
    for (const QString& p : {first, second})
        QFile(p).open(QIODevice::WriteOnly);
    ProgramWindows w = StartProgram(fp.platform, {first});
    w.settings->button(QStringLiteral("OptCloseApp"))->setChecked(true);
    UploadCycle& cycle = w.mainForm->upload().cycle();
    EXPECT_EQ(fp.handOff->receive(
                  {HandOffKindText, HandOffId, QLatin1Char('"') + second + QLatin1Char('"')}),
              1u);
    // A queue tick before the first tick finds the list empty but does not end the program.
    cycle.ContinueUploadsTimerTimer();
    EXPECT_TRUE(w.mainForm->isVisible());
    EXPECT_FALSE(fp.handOff->closed);

    QSignalSpy firstTick(w.mainForm.get(), &TVimbraMainForm::firstTickDone);
    ASSERT_TRUE(firstTick.wait(5000));
    w.mainForm->ContinueUploadsTimer.stop();
    const QTreeWidget* pending = w.mainForm->controls().FilesList;
    ASSERT_EQ(pending->topLevelItemCount(), 2);
    EXPECT_EQ(pending->topLevelItem(0)->text(0), first);
    EXPECT_EQ(pending->topLevelItem(1)->text(0), second);

    // The list emptied by hand, the tick ends the program: the channel and the lock go first.
    w.mainForm->controls().Clearlist1->trigger();
    EXPECT_FALSE(fp.singleInstance->released);
    cycle.ContinueUploadsTimerTimer();
    EXPECT_TRUE(fp.handOff->closed);
    EXPECT_TRUE(fp.singleInstance->released);
    EXPECT_FALSE(w.mainForm->isVisible());
}
