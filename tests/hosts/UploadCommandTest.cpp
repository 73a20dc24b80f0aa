// vimbra-upload's upload mode with the real preparation: a picture wider than the chosen
// maximum is re-encoded into the temporary folder, sent, and the prepared copy removed.
#include "cli/UploadCommand.h"
#include "HostEmulator.h"
#include "cli/CommandLine.h"
#include "hosts/destinations/DestinationFolder.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>
#include <memory>

namespace vimbra {
namespace {

// The host emulator, preferences that reach it, a private temporary folder, and a picture.
class UploadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostemu::Options o;
        o.storeDir = store.path().toStdString();
        emu = std::make_unique<hostemu::HostEmulator>(o);
        ASSERT_GT(emu->start(0), 0);
        for (const auto& [k, v] : emu->configValues())
            prefs.setValue(QString::fromStdString(k), QString::fromStdString(v));
        paths.temp = temp.path() + QLatin1Char('/');
    }

    // A picture of that size in the work folder; its path.
    QString Picture(const QString& name, int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = work.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // RunUpload with no destinations of the user's; its exit status.
    int Run(const QStringList& args) {
        QTextStream outStream(&out), errStream(&err);
        const cli::CommandLine cl = cli::ParseCommandLine(args);
        EXPECT_EQ(cl.mode, cli::CommandLine::Mode::Upload);
        const destinations::DestinationFolder none(work.filePath(QStringLiteral("destinations")));
        const int status = cli::RunUpload(cl, prefs, paths, none, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return status;
    }

    QTemporaryDir store, work, temp;
    std::unique_ptr<hostemu::HostEmulator> emu;
    fake::MemoryPreferenceStore prefs;
    fake::FakePaths paths;
    QString out, err;
};

TEST_F(UploadCommandTest, PreparesSendsAndRemovesThePreparedCopy) {
    prefs.setValue(QStringLiteral("SizeOriginal_Checked"), QStringLiteral("false"));
    prefs.setValue(QStringLiteral("Size800_Checked"), QStringLiteral("true"));
    const QString source = Picture(QStringLiteral("wide.png"), 1200, 300);

    EXPECT_EQ(Run({QStringLiteral("--host"), QStringLiteral("korvel"), source}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.startsWith(QString::fromStdString(emu->base() + "/korvel/i/")))
        << out.toStdString();
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "the prepared copy is removed";
    EXPECT_TRUE(QFile::exists(source));

    const auto uploads = emu->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    QImage sent(QString::fromStdString(uploads[0].path));
    EXPECT_EQ(sent.width(), 800);
}

// Without --host the window's choice holds; a destination chosen there that is gone since gives
// way to the Vimbra host, as in the window, and says so.
TEST_F(UploadCommandTest, AGoneDestinationChosenInTheWindowFallsBackToTheVimbraHost) {
    prefs.setValue(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("0"));
    prefs.setValue(QStringLiteral("ComboBox1_Destination"), QStringLiteral("Gone"));
    const QString source = Picture(QStringLiteral("small.png"), 20, 10);

    EXPECT_EQ(Run({source}), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QString::fromStdString(emu->base() + "/vimbra/")))
        << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\"Gone\" no longer exists"))) << err.toStdString();
}

} // namespace
} // namespace vimbra
