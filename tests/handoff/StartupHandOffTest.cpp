// Only the full instance takes hand-offs; what they do to the main window.
#include "app/Startup.h"
#include "app/TVimbraMainForm.h"
#include "platform/fake/FakePlatform.h"
#include "uplog/QStringPrinter.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {
// Starts the whole program on a fake platform with a temporary data folder, then plays the sender
// by calling receive on the fake channel and looks at what the main window did. The folder and the
// version-check address are set up before StartProgram, so that the program finds them from its
// first moment. When another instance is marked as running, no channel may be opened.
struct StartupHandOff : ::testing::Test {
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

TEST_F(StartupHandOff, TheFullInstanceListensAndAnswers) {
    const QString picture = home.filePath(QStringLiteral("a b.jpg"));
    QFile(picture).open(QIODevice::WriteOnly);
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_TRUE(fp.handOff->listening);
    ASSERT_EQ(w.mainForm->controls().ComboBox1->currentIndex(), 0);

    // The path has a space and is therefore quoted; the bare korvel after it moves the host choice
    // from index 0 to 1. The answer 1 means the files were taken.
    EXPECT_EQ(fp.handOff->receive({HandOffKindText, HandOffId,
                                   QLatin1Char('"') + picture + QStringLiteral("\" korvel")}),
              1u);
    const QTreeWidget* pending = w.mainForm->controls().FilesList;
    ASSERT_EQ(pending->topLevelItemCount(), 1);
    EXPECT_EQ(pending->topLevelItem(0)->text(0), picture);
    EXPECT_EQ(w.mainForm->controls().ComboBox1->currentIndex(), 1);
    EXPECT_TRUE(w.mainForm->ContinueUploadsTimer.isActive());

    w.mainForm->showMinimized();
    // Counted from here, so the result does not depend on what the text hand-off did to the
    // window.
    const int before = fp.windows->bringToFrontCalls;
    // A show request with a foreign id must leave the window alone.
    fp.handOff->receive({HandOffKindShow, 71420, {}});
    EXPECT_EQ(fp.windows->bringToFrontCalls, before);
    fp.handOff->receive({HandOffKindShow, HandOffId, {}});
    EXPECT_EQ(fp.windows->bringToFrontCalls, before + 1);
    EXPECT_TRUE(w.mainForm->isVisible());
}

TEST_F(StartupHandOff, AnExtraInstanceDoesNotListen) {
    fp.singleInstance->otherInstanceRunning = true;
    ProgramWindows w = StartProgram(fp.platform);
    EXPECT_FALSE(fp.handOff->listening);
    EXPECT_EQ(w.handOff, nullptr);
}
