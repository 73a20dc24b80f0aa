#include "Pictures.h"

#include "cli/CommandLine.h"
#include "cli/PrepareCommand.h"
#include "imaging/BmpCodec.h"
#include "platform/TempFiles.h"
#include "platform/fake/FakePlatform.h"
#include "storage/Preferences.h"
#include "storage/ResizePreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;
using namespace vimbra::cli;

TEST(CommandLine, ParsesPrepareAndRefusesBadUsage) {
    using M = CommandLine::Mode;
    struct Case {
        QStringList args;
        M mode;
        bool force;
        QStringList files;
    };
    const Case cases[] = {
        {{QStringLiteral("--prepare-only"), QStringLiteral("a.jpg"), QStringLiteral("b.png")},
         M::Prepare,
         false,
         {QStringLiteral("a.jpg"), QStringLiteral("b.png")}},
        {{QStringLiteral("--force"), QStringLiteral("--prepare-only"), QStringLiteral("--"),
          QStringLiteral("-x.bmp")},
         M::Prepare,
         true,
         {QStringLiteral("-x.bmp")}},
        {{QStringLiteral("a.jpg")}, M::Upload, false, {QStringLiteral("a.jpg")}},
        {{QStringLiteral("--host"), QStringLiteral("korvel"), QStringLiteral("a.jpg")},
         M::Upload,
         false,
         {QStringLiteral("a.jpg")}},
        {{QStringLiteral("--version"), QStringLiteral("--bogus")}, M::Version, false, {}},
        {{QStringLiteral("--help")}, M::Help, false, {}},
        {{QStringLiteral("--prepare-only")}, M::Usage, false, {}},
        {{}, M::Usage, false, {}},
        {{QStringLiteral("--bogus"), QStringLiteral("a.jpg")}, M::Usage, false, {}},
        {{QStringLiteral("--force"), QStringLiteral("a.jpg")},
         M::Usage,
         true,
         {QStringLiteral("a.jpg")}},
        // Any other name may be a destination; the upload finds out.
        {{QStringLiteral("--host"), QStringLiteral("My host"), QStringLiteral("a.jpg")},
         M::Upload,
         false,
         {QStringLiteral("a.jpg")}},
        {{QStringLiteral("--host"), QString(), QStringLiteral("a.jpg")}, M::Usage, false, {}},
        {{QStringLiteral("--add-destination"), QStringLiteral("x.sxcu")},
         M::AddDestination,
         false,
         {QStringLiteral("x.sxcu")}},
        {{QStringLiteral("--add-destination")}, M::Usage, false, {}},
        {{QStringLiteral("--add-destination"), QStringLiteral("x.sxcu"), QStringLiteral("a.jpg")},
         M::Usage,
         false,
         {}},
        {{QStringLiteral("--destinations")}, M::ListDestinations, false, {}},
        {{QStringLiteral("--destinations"), QStringLiteral("a.jpg")}, M::Usage, false, {}},
        {{QStringLiteral("--prepare-only"), QStringLiteral("--direct"), QStringLiteral("a.jpg")},
         M::Usage,
         false,
         {QStringLiteral("a.jpg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.mode, c.mode);
        EXPECT_EQ(cl.force, c.force);
        EXPECT_EQ(cl.files, c.files);
        EXPECT_EQ(cl.error.isEmpty(), c.mode != M::Usage);
    }
}

TEST(PrepareCommand, PrintsOnePathPerFileAndReportsFailures) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("temp"));
    fake::FakePaths paths;
    paths.temp = dir.path() + QStringLiteral("/temp/");
    fake::MemoryPreferenceStore store;
    store.setValue(QStringLiteral("QLower_Checked"), QStringLiteral("false"));
    const StoredPreferences prefs(store);

    const QString mine = dir.filePath(QStringLiteral("mine.bmp"));
    const QString inTemp = paths.temp + QStringLiteral("Capture.bmp");
    for (const QString& f : {mine, inTemp})
        WriteBmp(test::NoiseBitmap(10, 10), QFile::encodeName(f).toStdString());
    const QString odd = dir.filePath(QStringLiteral("odd.jpeg"));
    test::WriteBytes(QFile::encodeName(odd).toStdString(), test::Bytes(4, 0));

    QString out, err;
    QTextStream o(&out), e(&err);
    // Settings as laid out with QLower off: everything goes out unchanged unless forced.
    EXPECT_EQ(RunPrepare({mine}, false, prefs, paths, o, e), 0);
    EXPECT_EQ(out, mine + QLatin1Char('\n'));

    out.clear();
    EXPECT_EQ(RunPrepare({mine, inTemp, odd}, true, prefs, paths, o, e), 1);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(IsPreparedFile(lines[0], paths.temp) &&
                lines[0].endsWith(QLatin1String("/mine.png")))
        << lines[0].toStdString();
    EXPECT_TRUE(IsPreparedFile(lines[1], paths.temp) &&
                lines[1].endsWith(QLatin1String("/Capture.png")))
        << lines[1].toStdString();
    EXPECT_EQ(err, QStringLiteral("wrong filename: .jpeg\n"));
    EXPECT_TRUE(QFile::exists(mine)) << "a user's file is never deleted";
    EXPECT_FALSE(QFile::exists(inTemp)) << "a file of the temporary folder is";

    // A folder whose name differs from the temporary folder's only by letter case is another
    // folder: the user's file there stays.
    QDir(dir.path()).mkdir(QStringLiteral("TEMP"));
    const QString lookalike = dir.filePath(QStringLiteral("TEMP/shot.bmp"));
    WriteBmp(test::NoiseBitmap(10, 10), QFile::encodeName(lookalike).toStdString());
    out.clear();
    EXPECT_EQ(RunPrepare({lookalike}, true, prefs, paths, o, e), 0);
    EXPECT_TRUE(QFile::exists(lookalike));
}

TEST(ResizePreferences, ReadsTheControls) {
    fake::MemoryPreferenceStore store;
    const StoredPreferences prefs(store);
    ResizeSettings s = ReadResizeSettings(prefs);
    EXPECT_EQ(s.width, ResizeWidth::Original);
    EXPECT_EQ(s.quality, ResizeQuality::Png);
    EXPECT_TRUE(s.qLower);
    EXPECT_FALSE(s.sizeResizeIf);
    EXPECT_EQ(s.qSize, QStringLiteral("500"));
    EXPECT_EQ(s.sizeResizeKB, QStringLiteral("500"));

    store.setValue(QStringLiteral("SizeOriginal_Checked"), QStringLiteral("false"));
    store.setValue(QStringLiteral("Size1200_Checked"), QStringLiteral("true"));
    store.setValue(QStringLiteral("QPNG_Checked"), QStringLiteral("false"));
    store.setValue(QStringLiteral("SizeResizeIf_Checked"), QStringLiteral("true"));
    store.setValue(QStringLiteral("SizeResizeKB_Text"), QStringLiteral("80"));
    s = ReadResizeSettings(prefs);
    EXPECT_EQ(s.width, ResizeWidth::Max1200);
    EXPECT_EQ(s.quality, ResizeQuality::Jpeg85) << "neither PNG nor JPEG 100 selected";
    EXPECT_TRUE(s.sizeResizeIf);
    EXPECT_EQ(s.sizeResizeKB, QStringLiteral("80"));
    store.setValue(QStringLiteral("QJpeg100_Checked"), QStringLiteral("true"));
    EXPECT_EQ(ReadResizeSettings(prefs).quality, ResizeQuality::Jpeg100);
}
