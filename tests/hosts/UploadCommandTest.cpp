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

namespace vimbra {
namespace {

TEST(UploadCommand, PreparesSendsAndRemovesThePreparedCopy) {
    QTemporaryDir store, work, temp;
    hostemu::Options o;
    o.storeDir = store.path().toStdString();
    hostemu::HostEmulator emu(o);
    ASSERT_GT(emu.start(0), 0);

    fake::MemoryPreferenceStore prefs;
    for (const auto& [k, v] : emu.configValues())
        prefs.setValue(QString::fromStdString(k), QString::fromStdString(v));
    prefs.setValue(QStringLiteral("SizeOriginal_Checked"), QStringLiteral("false"));
    prefs.setValue(QStringLiteral("Size800_Checked"), QStringLiteral("true"));
    fake::FakePaths paths;
    paths.temp = temp.path() + QLatin1Char('/');

    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const QString source = work.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(source));

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const cli::CommandLine cl =
        cli::ParseCommandLine({QStringLiteral("--host"), QStringLiteral("korvel"), source});
    ASSERT_EQ(cl.mode, cli::CommandLine::Mode::Upload);
    const destinations::DestinationFolder none(work.filePath(QStringLiteral("destinations")));
    EXPECT_EQ(cli::RunUpload(cl, prefs, paths, none, outStream, errStream), 0) << err.toStdString();
    outStream.flush();
    EXPECT_TRUE(out.startsWith(QString::fromStdString(emu.base() + "/korvel/i/")))
        << out.toStdString();
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "the prepared copy is removed";
    EXPECT_TRUE(QFile::exists(source));

    const auto uploads = emu.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    QImage sent(QString::fromStdString(uploads[0].path));
    EXPECT_EQ(sent.width(), 800);
}

// Without --host the window's choice holds; a destination chosen there that is gone since gives
// way to the Vimbra host, as in the window, and says so.
TEST(UploadCommand, AGoneDestinationChosenInTheWindowFallsBackToTheVimbraHost) {
    QTemporaryDir store, work, temp;
    hostemu::Options o;
    o.storeDir = store.path().toStdString();
    hostemu::HostEmulator emu(o);
    ASSERT_GT(emu.start(0), 0);
    fake::MemoryPreferenceStore prefs;
    for (const auto& [k, v] : emu.configValues())
        prefs.setValue(QString::fromStdString(k), QString::fromStdString(v));
    prefs.setValue(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("0"));
    prefs.setValue(QStringLiteral("ComboBox1_Destination"), QStringLiteral("Gone"));
    fake::FakePaths paths;
    paths.temp = temp.path() + QLatin1Char('/');
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const QString source = work.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(source));

    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const cli::CommandLine cl = cli::ParseCommandLine({source});
    const destinations::DestinationFolder none(work.filePath(QStringLiteral("destinations")));
    EXPECT_EQ(cli::RunUpload(cl, prefs, paths, none, outStream, errStream), 0) << err.toStdString();
    outStream.flush();
    errStream.flush();
    EXPECT_TRUE(out.startsWith(QString::fromStdString(emu.base() + "/vimbra/")))
        << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\"Gone\" no longer exists"))) << err.toStdString();
}

} // namespace
} // namespace vimbra
