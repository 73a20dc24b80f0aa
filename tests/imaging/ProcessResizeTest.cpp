/*
 * Runs PictureResizer on real files in a temporary folder and checks the returned path, the files
 * left behind and the calls made to the user interface. A picture passes the size thresholds
 * unless forced, is decoded, turned upright, flattened on white, shrunk if too wide and encoded,
 * with a second encoding as JPEG 85 when the first is too large. The fixture holds the settings,
 * folders and feedback that its runs share, so tests change the settings between runs and empty
 * the temporary folder where leftovers would spoil the next check. Results are decoded again,
 * because a right name does not prove right pixels.
 */
#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ByteReader.h"
#include "imaging/IccProfile.h"
#include "imaging/ImageError.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "imaging/ProcessResize.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace vimbra;
using namespace vimbra::test;

namespace {

// Keeps status changes, messages and event processing in one list, so a test can check their order
// across the three kinds of call. The last status is also kept by itself, for checking what the
// user is left looking at after a failure.
class RecordingFeedback final : public ResizeFeedback {
public:
    void setStatus(const QString& text) override {
        status = text;
        events << QStringLiteral("status:") + text;
    }
    void showMessage(const QString& text) override { events << QStringLiteral("message:") + text; }
    void processPendingEvents() override { events << QStringLiteral("events"); }
    QString status = QStringLiteral("before");
    QStringList events;
};

class ProcessResizeTest : public ::testing::Test {
protected:
    ProcessResizeTest() {
        QDir(dir.path()).mkdir(QStringLiteral("temp"));
        QDir(dir.path()).mkdir(QStringLiteral("pictures"));
        // The closing slash matters: file names are appended to this path directly, here and in
        // the tests.
        paths.temp = dir.path() + QStringLiteral("/temp/");
    }

    QString picture(const QString& name) const {
        return dir.path() + QStringLiteral("/pictures/") + name;
    }
    static std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }

    // Each call makes a new resizer, but the lambda reads the fixture's settings when it is
    // called, so a change made before run() takes effect. The feedback is shared and keeps adding
    // up until a test replaces it.
    QString run(const QString& file, bool deleteSource = false, bool force = false) {
        PictureResizer resizer([this] { return settings; }, paths, feedback);
        return resizer.ProcessResize(file, deleteSource, force);
    }
    // The names of the files in the temporary folder and its sub-folders.
    QStringList tempFiles() const {
        QStringList names;
        QDirIterator it(paths.temp, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.nextFileInfo().fileName();
        // The iterator promises no order, so the names are sorted to compare well with a fixed
        // list.
        names.sort();
        return names;
    }
    // Everything in the temporary folder, folders included.
    QStringList tempEntries() const {
        return QDir(paths.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // An entry may be a folder or a plain file, so both removals are tried; the one that does not
    // fit does nothing.
    void clearTemp() const {
        for (const QString& e : tempEntries()) {
            QDir(paths.temp + e).removeRecursively();
            QFile::remove(paths.temp + e);
        }
    }
    // The prepared file's name when it lies in a preparation folder of its own in the temporary
    // folder, else a text that tells what it is.
    QString preparedName(const QString& result) const {
        // The text takes the place of a name, so a failed comparison prints the whole path that
        // was returned instead of a bare mismatch.
        if (!IsPreparedFile(result, paths.temp))
            return QStringLiteral("not a prepared file: ") + result;
        return QFileInfo(result).fileName();
    }
    // Only for prepared files, which end in ".jpg" or ".png": whatever is not ".jpg" is opened as
    // PNG. The reader stays in a local variable because the rows are still to be read from it when
    // ReadAll runs.
    static Bitmap load(const QString& file) {
        const auto reader = OpenFileReader(native(file));
        const bool jpeg = file.endsWith(QLatin1String(".jpg"));
        const auto source = jpeg ? OpenJpeg(*reader) : OpenPng(*reader);
        return ReadAll(*source);
    }
    // A BMP of exactly `bytes` bytes (padding after the pixel data).
    QString bmpOfSize(const QString& name, std::size_t bytes) {
        const QString p = picture(name);
        WriteBmp(NoiseBitmap(100, 100), native(p));
        Bytes b = ReadBytes(native(p));
        // The length must be at least that of the picture itself, 54 header bytes and 100 rows of
        // 300 bytes; a smaller one would cut pixels off.
        b.resize(bytes, 0);
        WriteBytes(native(p), b);
        return p;
    }

    QTemporaryDir dir;
    fake::FakePaths paths;
    RecordingFeedback feedback;
    ResizeSettings settings; // as laid out: original size, PNG, QLower ticked, 500 KB
};

TEST_F(ProcessResizeTest, ThresholdRulesHandFilesBackUnchanged) {
    // 100 x 100 noise as BMP: 30,054 bytes before padding.
    struct Case {
        const char* name;
        ResizeWidth width;
        bool sizeResizeIf;
        const char* sizeResizeKB;
        bool qLower;
        const char* qSize;
        std::size_t fileBytes;
        bool unchanged;
    };
    // Which threshold counts depends on the width setting: QSize for the original size,
    // SizeResizeKB for a maximum width. The comparison is strict, so with 500 KB a file of 511,999
    // bytes is handed back and one of 512,000 is prepared. The rows that are prepared have QLower
    // off or a limit well above the roughly 30 KB result, so no JPEG pass changes the expected
    // name.
    const Case cases[] = {
        {"original, QLower off, any size", ResizeWidth::Original, true, "1", false, "1", 600000,
         true},
        {"original, below QSize", ResizeWidth::Original, false, "500", true, "500", 511999, true},
        {"original, exactly QSize", ResizeWidth::Original, false, "500", true, "500", 512000,
         false},
        {"original, above QSize", ResizeWidth::Original, false, "500", true, "500", 600000, false},
        {"original ignores SizeResizeIf", ResizeWidth::Original, true, "9999", true, "500", 600000,
         false},
        {"800, below SizeResizeKB", ResizeWidth::Max800, true, "40", true, "1", 40959, true},
        {"800, exactly SizeResizeKB", ResizeWidth::Max800, true, "40", true, "9999", 40960, false},
        {"800, SizeResizeIf off", ResizeWidth::Max800, false, "9999", true, "9999", 30054, false},
        {"1200, QLower never hands back", ResizeWidth::Max1200, false, "1", true, "9999", 30054,
         false},
        {"1600, below SizeResizeKB", ResizeWidth::Max1600, true, "9999", false, "1", 30054, true},
        {"threshold 0", ResizeWidth::Max800, true, "0", false, "0", 30054, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = ResizeSettings{c.width,
                                  c.sizeResizeIf,
                                  QString::fromLatin1(c.sizeResizeKB),
                                  ResizeQuality::Png,
                                  c.qLower,
                                  QString::fromLatin1(c.qSize)};
        // Written anew for each row, since a prepared source is deleted.
        const QString source = bmpOfSize(QStringLiteral("shot.bmp"), c.fileBytes);
        feedback = RecordingFeedback{};
        // Deletion is asked for in every row, yet a file handed back unchanged must survive it:
        // the result is then the source itself.
        const QString result = run(source, true);
        if (c.unchanged) {
            EXPECT_EQ(result, source);
            EXPECT_TRUE(QFile::exists(source));
            EXPECT_TRUE(tempFiles().isEmpty());
            EXPECT_TRUE(feedback.events.isEmpty());
        } else {
            EXPECT_EQ(preparedName(result), QStringLiteral("shot.png"));
            EXPECT_FALSE(QFile::exists(source)) << "DeleteSource";
            // The pending events are processed right after the first status, before the slow work,
            // and no message box may appear among them.
            EXPECT_EQ(
                feedback.events,
                (QStringList{QStringLiteral("status:Optimizing image size for upload..."),
                             QStringLiteral("events"), QStringLiteral("status:image processed")}));
        }
        clearTemp();
    }
}

TEST_F(ProcessResizeTest, ForceSkipsTheThresholds) {
    settings.qLower = false;
    const QString source = bmpOfSize(QStringLiteral("Capture.bmp"), 30054);
    // With the original size and QLower off, nothing calls for work and the file comes straight
    // back. The same settings with force give a new file, so force alone makes the difference.
    EXPECT_EQ(run(source), source);
    const QString result = run(source, true, true);
    EXPECT_EQ(preparedName(result), QStringLiteral("Capture.png"));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(load(result).width(), 100);
}

TEST_F(ProcessResizeTest, EncodingPassesAndFallbacks) {
    // 200 x 150 noise: PNG about 90 KB, JPEG 100 about 60 KB, JPEG 85 about 30 KB.
    struct Case {
        const char* name;
        ResizeQuality quality;
        bool qLower;
        const char* qSize;
        const char* expectedName;
    };
    // The limit applies to the encoded file here, not to the source, because the runs are forced
    // past the first thresholds. With "1" the limit is 1,024 bytes, which no pass on this noise
    // can meet, so PNG and JPEG 100 fall back to JPEG 85, which is kept at whatever size it has.
    const Case cases[] = {
        {"PNG small enough", ResizeQuality::Png, true, "9999", "noise.png"},
        {"PNG then JPEG 85", ResizeQuality::Png, true, "1", "noise.jpg"},
        {"PNG too large but QLower off", ResizeQuality::Png, false, "1", "noise.png"},
        {"JPEG 100", ResizeQuality::Jpeg100, true, "9999", "noise.jpg"},
        {"JPEG 100 then JPEG 85", ResizeQuality::Jpeg100, true, "1", "noise.jpg"},
        {"JPEG 85 stays however large", ResizeQuality::Jpeg85, true, "1", "noise.jpg"},
        // A limit below zero compares as it stands: every file is above it.
        {"PNG above a negative limit", ResizeQuality::Png, true, "-1", "noise.jpg"},
        {"JPEG 100 above a negative limit", ResizeQuality::Jpeg100, true, "-500", "noise.jpg"},
        {"PNG above a zero limit", ResizeQuality::Png, true, "0", "noise.jpg"},
        {"negative limit but QLower off", ResizeQuality::Png, false, "-1", "noise.png"},
    };
    const QString source = picture(QStringLiteral("noise.bmp"));
    WriteBmp(NoiseBitmap(200, 150), native(source));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = ResizeSettings{
            ResizeWidth::Original,       false, QStringLiteral("500"), c.quality, c.qLower,
            QString::fromLatin1(c.qSize)};
        const QString result = run(source, false, true);
        EXPECT_EQ(preparedName(result), QString::fromLatin1(c.expectedName));
        // After a fallback the larger first file must be gone as well; otherwise noise.png would
        // stand next to noise.jpg.
        EXPECT_EQ(tempFiles(), QStringList{QString::fromLatin1(c.expectedName)}) << "no leftovers";
        EXPECT_EQ(tempEntries().size(), 1) << "one preparation folder";
        const QString jpeg = result;
        if (jpeg.endsWith(QLatin1String(".jpg"))) {
            // Tell JPEG 100 from JPEG 85 by the first luminance quantiser.
            const Bytes f = ReadBytes(native(jpeg));
            // Starts after the two bytes of the start marker and hops from segment to segment. A
            // segment takes 2 marker bytes plus its length, high byte first, and the length counts
            // its own two bytes. Searching for FF DB byte by byte could stop inside another
            // segment's data.
            std::size_t at = 2;
            while (!(f[at] == 0xFF && f[at + 1] == 0xDB))
                at += 2 + (std::size_t{f[at + 2]} << 8 | f[at + 3]);
            // The table's bytes are marker (2), length (2), precision and number (1), then the
            // values, so the first value is at offset 5. It is 1 at quality 100 and larger at 85.
            const bool jpeg100 = f[at + 5] == 1;
            // JPEG 100 survives only where its limit is large: "9999" gives true, while "1" and
            // "-500" give false because the second pass replaced the file.
            const bool want100 = c.quality == ResizeQuality::Jpeg100 && std::atoi(c.qSize) > 1;
            EXPECT_EQ(jpeg100, want100);
        }
        EXPECT_TRUE(QFile::exists(source));
        clearTemp();
    }
}

TEST_F(ProcessResizeTest, APreparedFileOfExactlyTheLimitStays) {
    // Find a picture whose PNG is a whole number of KB, then make that the limit.
    // Noise grows the file by about three bytes a pixel, so some width crosses 2048 exactly.
    const QString probe = picture(QStringLiteral("probe.png"));
    for (std::uint32_t seed = 1; seed < 4500; ++seed) {
        // Each seed gives another picture: the width grows by one every three seeds and the height
        // runs through 1 to 3. Seed 4 gives 101 x 2.
        const Bitmap b =
            NoiseBitmap(100 + static_cast<int>(seed / 3), 1 + static_cast<int>(seed % 3), seed);
        WritePng(b, native(probe));
        const auto size = QFileInfo(probe).size();
        // At least 2 KB is needed, because the second half of the test takes one KB off the limit
        // and that must still leave a positive one.
        if (size % 1024 != 0 || size < 2048)
            continue;
        QFile::remove(probe);
        const QString source = picture(QStringLiteral("exact.bmp"));
        WriteBmp(b, native(source));
        // The resizer has to encode the same pixels to the same number of bytes as the probe. For
        // 2,048 bytes a limit of 2 keeps the PNG, since only a larger file is encoded again, and a
        // limit of 1 turns it into a JPEG.
        settings.qSize = QString::number(size / 1024);
        const QString kept = run(source, false, true);
        EXPECT_EQ(preparedName(kept), QStringLiteral("exact.png"));
        EXPECT_EQ(QFileInfo(kept).size(), size);
        settings.qSize = QString::number(size / 1024 - 1);
        EXPECT_EQ(preparedName(run(source, false, true)), QStringLiteral("exact.jpg"));
        return;
    }
    FAIL() << "no picture of a whole number of KB found";
}

TEST_F(ProcessResizeTest, ShrinksWiderPicturesOnly) {
    settings.width = ResizeWidth::Max800;
    settings.qLower = false;
    struct Case {
        int w, h;
        int ew, eh;
    };
    // Only the width is limited, and the height follows with its fraction dropped: 768 * 800 /
    // 1366 is 449.8 and gives 449. 1000 x 3000 may stay 2400 high, and pictures of 800 or less are
    // not enlarged.
    const Case cases[] = {
        {1366, 768, 800, 449}, {800, 600, 800, 600}, {640, 480, 640, 480}, {1000, 3000, 800, 2400}};
    for (const Case& c : cases) {
        const QString source = picture(QStringLiteral("p.jpg"));
        WriteJpeg(PhotoBitmap(c.w, c.h), 90, native(source));
        const Bitmap out = load(run(source));
        EXPECT_EQ(out.width(), c.ew);
        EXPECT_EQ(out.height(), c.eh);
    }
}

TEST_F(ProcessResizeTest, NamesOfPreparedFiles) {
    settings.qLower = false;
    struct Case {
        const char* source;
        const char* prepared;
    };
    // Endings are matched with their case when the new name is made, so ".JPG" stays and ".png" is
    // added. Of a doubled ".bmp" only the last goes, while "x.jpg.png" and "shot.png.jpg" come out
    // with a single ending.
    const Case cases[] = {{"Holiday.JPG", "Holiday.JPG.png"},
                          {"a.bmp.bmp", "a.bmp.png"},
                          {"x.jpg.png", "x.png"},
                          {"shot.png.jpg", "shot.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = picture(QString::fromLatin1(c.source));
        // The lower-case ending picks the writer, so Holiday.JPG really holds a JPEG and the run
        // cannot fail on its content.
        const QString ext = LowerExtension(source);
        if (ext == QLatin1String(".bmp"))
            WriteBmp(NoiseBitmap(8, 8), native(source));
        else if (ext == QLatin1String(".png"))
            WritePng(NoiseBitmap(8, 8), native(source));
        else
            WriteJpeg(NoiseBitmap(8, 8), 90, native(source));
        EXPECT_EQ(preparedName(run(source, false, true)), QString::fromLatin1(c.prepared));
    }
}

TEST_F(ProcessResizeTest, GifGoesOutUnchangedAndOtherTypesAreRefused) {
    const QString gif = picture(QStringLiteral("anim.gif"));
    // Ten letters are no valid GIF, so this also shows that a GIF is handed back without being
    // decoded. Neither force nor the wish to delete the source changes that.
    WriteBytes(native(gif), Bytes(10, 'G'));
    EXPECT_EQ(run(gif, true, true), gif);
    EXPECT_TRUE(QFile::exists(gif));
    EXPECT_TRUE(feedback.events.isEmpty());

    // The name alone decides: "photo.jpeg" is refused although ".jpg" is accepted. The refusal
    // comes before any status is set, so the message is the only event.
    for (const char* name : {"photo.jpeg", "README", "shot.TIFF"}) {
        feedback = RecordingFeedback{};
        const QString file = picture(QString::fromLatin1(name));
        WriteBytes(native(file), Bytes(10, 'x'));
        EXPECT_EQ(run(file, true, true), QString());
        EXPECT_EQ(feedback.events,
                  QStringList{QStringLiteral("message:wrong filename: ") + LowerExtension(file)});
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ProcessResizeTest, TemporaryCopiesGoOnceAPreparedFileWasMadeFromThem) {
    // A PNG the user picked from the temporary folder, re-encoded under its own name: the new
    // file lies in a folder of its own, so the source is a different file and goes.
    settings.width = ResizeWidth::Max800;
    const QString source = paths.temp + QStringLiteral("clip.png");
    WritePng(NoiseBitmap(50, 40), native(source));
    ASSERT_TRUE(InTempFolder(source, paths.temp));
    // The second argument is worked out from where the source lies, so that only copies in the
    // temporary folder are deleted and never a user's own picture.
    const QString first = run(source, InTempFolder(source, paths.temp));
    EXPECT_EQ(preparedName(first), QStringLiteral("clip.png"));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(load(first).width(), 50);

    // A prepared file prepared again (a capture that is then queued): the old one goes with its
    // folder.
    ASSERT_TRUE(InTempFolder(first, paths.temp));
    const QString second = run(first, InTempFolder(first, paths.temp));
    EXPECT_EQ(preparedName(second), QStringLiteral("clip.png"));
    EXPECT_NE(second, first);
    EXPECT_EQ(tempFiles(), QStringList{QStringLiteral("clip.png")});
    // One entry means that the first preparation folder went along with its file; had it stayed
    // empty, tempFiles() alone would not show it.
    EXPECT_EQ(tempEntries().size(), 1);

    // After the upload the copy and its folder are removed.
    EXPECT_TRUE(RemoveTempFile(second, paths.temp));
    EXPECT_TRUE(tempEntries().isEmpty());
}

TEST_F(ProcessResizeTest, SameNamedPicturesGetFilesOfTheirOwn) {
    // d1/a.bmp, d2/a.bmp and a.png.bmp all prepare to "a.png"; each keeps its own picture.
    QDir(dir.path()).mkpath(QStringLiteral("pictures/d1"));
    QDir(dir.path()).mkpath(QStringLiteral("pictures/d2"));
    const QString sources[] = {picture(QStringLiteral("d1/a.bmp")),
                               picture(QStringLiteral("d2/a.bmp")),
                               picture(QStringLiteral("a.png.bmp"))};
    QStringList results;
    for (int i = 0; i < 3; ++i) {
        // The widths 10, 11 and 12 mark the pictures, so a file overwritten by a later run is
        // noticed even though all three have the same name.
        WriteBmp(NoiseBitmap(10 + i, 5), native(sources[i]));
        results << run(sources[i], false, true);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(preparedName(results[i]), QStringLiteral("a.png"));
        // Compares whole paths: each must occur once although the file names are equal.
        EXPECT_EQ(results.count(results[i]), 1);
        EXPECT_EQ(load(results[i]).width(), 10 + i) << "the file holds its own picture";
    }
}

TEST_F(ProcessResizeTest, ConcurrentPreparationsNeverShareAFile) {
    constexpr int kThreads = 6;
    // The results get their full size here, so each thread writes an element of its own and the
    // vector never moves under them. The sources are filled completely before the first thread
    // starts.
    std::vector<QString> sources, results(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        const QString sub = QStringLiteral("t%1").arg(t);
        QDir(dir.path()).mkpath(QStringLiteral("pictures/") + sub);
        sources.push_back(picture(sub + QStringLiteral("/shot.bmp")));
        WriteBmp(NoiseBitmap(20 + t, 8, static_cast<std::uint32_t>(t + 1)), native(sources.back()));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The recorder has no lock, so each thread needs its own. The settings and paths are
            // shared, and the test changes neither while the threads run.
            RecordingFeedback own;
            PictureResizer resizer([this] { return settings; }, paths, own);
            results[static_cast<std::size_t>(t)] =
                resizer.ProcessResize(sources[static_cast<std::size_t>(t)], false, true);
        });
    // All threads must have ended before the results are read, and before the locals they hold by
    // reference go away.
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const QString& r = results[static_cast<std::size_t>(t)];
        EXPECT_EQ(preparedName(r), QStringLiteral("shot.png"));
        EXPECT_EQ(std::count(results.begin(), results.end(), r), 1);
        EXPECT_EQ(load(r).width(), 20 + t);
    }
}

TEST_F(ProcessResizeTest, FailuresReachTheUserOrTheCaller) {
    // A JPEG that cannot be decoded: message box, empty result, source kept, status as it was set.
    const QString badJpeg = picture(QStringLiteral("bad.jpg"));
    // A start marker and an empty segment, then nothing: enough to look like a JPEG, too little to
    // decode.
    WriteBytes(native(badJpeg), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    EXPECT_EQ(run(badJpeg, true, true), QString());
    // Status, event processing, then the message: decoding begins after the status is set, and no
    // "image processed" follows.
    ASSERT_EQ(feedback.events.size(), 3);
    EXPECT_TRUE(feedback.events[2].startsWith(QStringLiteral("message:") + badJpeg))
        << feedback.events[2].toStdString();
    EXPECT_EQ(feedback.status, QStringLiteral("Optimizing image size for upload..."));
    EXPECT_TRUE(QFile::exists(badJpeg));
    EXPECT_TRUE(tempEntries().isEmpty());

    // A BMP or PNG that cannot be decoded, a missing file, a threshold that is not a number:
    // thrown.
    const QString badBmp = picture(QStringLiteral("bad.bmp"));
    WriteBytes(native(badBmp), Bytes{'B', 'M', 1});
    const QString badPng = picture(QStringLiteral("bad.png"));
    WriteBytes(native(badPng), Bytes{0x89, 'P', 'N', 'G'});
    for (const QString& file : {badBmp, badPng, picture(QStringLiteral("missing.jpg"))}) {
        SCOPED_TRACE(file.toStdString());
        // The inner catch checks that the error names the file and then throws it on, because
        // EXPECT_THROW has to see it as well. A missing ".jpg" is thrown too, unlike one that is
        // there but broken.
        EXPECT_THROW(
            try { run(file, true, true); } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find(native(file)), std::string::npos) << e.what();
                throw;
            },
            ImageError);
        EXPECT_TRUE(file.contains(QLatin1String("missing")) || QFile::exists(file));
    }
    // The third character is a letter. The runs below are not forced, since force would skip the
    // threshold. The file has only 3 bytes, so a readable limit would hand it back unchanged and
    // the error can only come from the number.
    settings.qSize = QStringLiteral("5O0");
    EXPECT_THROW(run(badBmp), ImageError);
    // Back to a valid number, so that the next error cannot come from this setting.
    settings.qSize = QStringLiteral("500");
    settings.width = ResizeWidth::Max800;
    settings.sizeResizeIf = true;
    settings.sizeResizeKB = QString();
    EXPECT_THROW(run(badBmp), ImageError);
    EXPECT_TRUE(tempEntries().isEmpty()) << "no file and no preparation folder is left";
}

// A stored picture whose top-left 16 x 16 pixels are red and the rest blue.
Bitmap MarkedPicture(int width, int height) {
    Bitmap b = Bitmap::Rgb24(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = b.row(y) + 3 * x;
            const bool mark = x < 16 && y < 16;
            // Strong but not extreme colours, far enough apart that RedCorners can still tell them
            // after JPEG losses. The mark fills whole 8 x 8 JPEG blocks, which keeps its edges
            // from bleeding far.
            p[0] = mark ? 230 : 30;
            p[1] = mark ? 20 : 40;
            p[2] = mark ? 20 : 200;
        }
    return b;
}

// Which corners of a picture are red (8 pixels in from each side).
std::string RedCorners(const Bitmap& b) {
    std::string corners;
    // The points lie inside a 16-pixel mark whichever corner it is in: in a picture 64 wide the
    // right-hand one is x = 55, and the mark covers 48 to 63. Names are added in this order, so
    // two red corners would give "TLTR" and none an empty text, and both fail a comparison with
    // one name.
    const std::pair<const char*, std::pair<int, int>> at[] = {
        {"TL", {8, 8}},
        {"TR", {b.width() - 9, 8}},
        {"BR", {b.width() - 9, b.height() - 9}},
        {"BL", {8, b.height() - 9}}};
    for (const auto& [name, xy] : at) {
        const std::uint8_t* p = b.row(xy.second) + 3 * xy.first;
        if (p[0] > 180 && p[1] < 90 && p[2] < 90)
            corners += name;
    }
    return corners;
}

// An EXIF block with only the orientation tag.
Bytes Exif(int orientation, bool little) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes le = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0};
    const Bytes be = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1};
    // Both ends of the range must come from the same array, so the two choices have to test the
    // same flag.
    b.insert(b.end(), little ? le.begin() : be.begin(), little ? le.end() : be.end());
    const auto v = static_cast<std::uint8_t>(orientation);
    // A 16-bit value sits at the start of its 4-byte field in either byte order, so 6 is 6, 0, 0,
    // 0 or 0, 6, 0, 0. The last four zeros say that no further directory follows.
    const Bytes value = little ? Bytes{v, 0, 0, 0, 0, 0, 0, 0} : Bytes{0, v, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

TEST_F(ProcessResizeTest, CameraOrientationIsAppliedBeforeTheSizeRules) {
    settings.qLower = false;
    struct Case {
        int orientation;
        int width, height;
        const char* corner;
    };
    // Orientations 5 to 8 swap the sides, so 64 x 32 becomes 32 x 64. Size and corner together
    // tell the eight apart: 2 and 6 both put the mark at the top right, but only 6 turns the
    // picture.
    const Case cases[] = {{1, 64, 32, "TL"}, {2, 64, 32, "TR"}, {3, 64, 32, "BR"},
                          {4, 64, 32, "BL"}, {5, 32, 64, "TL"}, {6, 32, 64, "TR"},
                          {7, 32, 64, "BR"}, {8, 32, 64, "BL"}};
    const QString source = picture(QStringLiteral("phone.jpg"));
    WriteJpeg(MarkedPicture(64, 32), 95, native(source));
    const Bytes plain = ReadBytes(native(source));
    for (const Case& c : cases) {
        for (const ResizeQuality quality : {ResizeQuality::Png, ResizeQuality::Jpeg100}) {
            // Odd tags in a little-endian block, even ones in a big-endian one.
            SCOPED_TRACE(c.orientation);
            // Always starts from the untagged bytes; tagging the file of the round before would
            // leave two orientation blocks in it.
            WriteBytes(native(source),
                       WithJpegMarker(plain, 0xE1, Exif(c.orientation, c.orientation % 2 == 1)));
            settings.quality = quality;
            const Bitmap out = load(run(source, false, true));
            EXPECT_EQ(out.width(), c.width);
            EXPECT_EQ(out.height(), c.height);
            EXPECT_EQ(RedCorners(out), c.corner);
            clearTemp();
        }
    }

    // A 4000 x 3000 photo tagged 6 is 3000 x 4000: "Max Width 800" makes it 800 x 1066.
    settings.width = ResizeWidth::Max800;
    settings.quality = ResizeQuality::Png;
    // Shrinking by 800 / 3000 would leave about 4 of the mark's 16 pixels, less than the 8 where
    // RedCorners looks. With 400 pixels about 106 are left.
    Bitmap big = MarkedPicture(4000, 3000);
    // The mark (16 pixels) would shrink below the probe: make it larger in the stored picture.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            std::copy_n(big.row(0), 3, big.row(y) + 3 * x);
    WriteJpeg(big, 80, native(source));
    WriteBytes(native(source), WithJpegMarker(ReadBytes(native(source)), 0xE1, Exif(6, false)));
    const Bitmap shrunk = load(run(source, false, true));
    EXPECT_EQ(shrunk.width(), 800);
    // 4000 * 800 / 3000 is 1066.7 with the fraction dropped. Had the limit been applied before
    // turning, the result would be 600 x 800.
    EXPECT_EQ(shrunk.height(), 1066);
    EXPECT_EQ(RedCorners(shrunk), "TR");
}

TEST_F(ProcessResizeTest, TransparentPixelsComeOutWhite) {
    // A logo: an opaque red square on a transparent background that holds black.
    PngSpec logo;
    logo.width = 40;
    logo.height = 40;
    logo.colourType = 6;
    for (int y = 0; y < 40; ++y) {
        Bytes row;
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            // Outside the square all four bytes are 0, so losing the alpha would show as a black
            // background and not pass for white by chance.
            row.insert(row.end(), {static_cast<std::uint8_t>(inside ? 255 : 0), 0, 0,
                                   static_cast<std::uint8_t>(inside ? 255 : 0)});
        }
        logo.rows.push_back(row);
    }
    const QString source = picture(QStringLiteral("logo.png"));
    WriteBytes(native(source), MakePng(logo));
    for (const ResizeQuality quality : {ResizeQuality::Png, ResizeQuality::Jpeg85}) {
        settings.quality = quality;
        const Bitmap out = load(run(source, false, true));
        const std::uint8_t* corner = out.row(2) + 3 * 2;
        const std::uint8_t* centre = out.row(20) + 3 * 20;
        // The probes lie well away from the edge of the square, and the limits leave room for JPEG
        // losses: the darkest channel of the corner needs 250, not 255.
        EXPECT_GE(std::min({corner[0], corner[1], corner[2]}), 250);
        EXPECT_GT(centre[0], 230);
        EXPECT_LT(centre[1], 30);
        clearTemp();
    }
}

TEST_F(ProcessResizeTest, ColourProfilesAreKeptByteForByte) {
    const Bytes small = MakeIccProfile(3000, "RGB ", 1);
    // A marker holds at most 65,535 bytes including its length; 14 more go to the profile's label
    // and numbering, leaving 65,519. 150,000 bytes therefore need three.
    const Bytes large = MakeIccProfile(150000, "RGB ", 2); // three APP2 markers
    const Bytes grey = MakeIccProfile(3000, "GRAY", 3);
    const QString jpegSource = picture(QStringLiteral("p3.jpg"));
    WriteJpeg(PhotoBitmap(120, 80), 90, native(jpegSource));
    const Bytes plainJpeg = ReadBytes(native(jpegSource));
    const auto jpegWith = [&](const Bytes& profile) {
        Bytes file = plainJpeg;
        const auto markers = SplitJpegIccMarkers(profile);
        for (auto m = markers.rbegin(); m != markers.rend(); ++m)
            file = WithJpegMarker(file, 0xE2, *m);
        return file;
    };
    PngSpec png;
    png.width = 2;
    png.height = 1;
    png.rows = {{1, 2, 3, 4, 5, 6}};
    png.iccProfile = small;

    struct Source {
        const char* name;
        const char* file;
        Bytes bytes;
        Bytes kept; // the profile the prepared file must carry
        std::size_t markers;
    };
    const Source sources[] = {
        {"JPEG, one marker", "p3.jpg", jpegWith(small), small, 1},
        {"JPEG, three markers", "p3.jpg", jpegWith(large), large, 3},
        {"PNG iCCP", "p3.png", MakePng(png), small, 1},
        {"JPEG with a grey profile: not kept", "p3.jpg", jpegWith(grey), {}, 0},
    };
    struct Pass {
        const char* name;
        ResizeQuality quality;
        const char* qSize; // "0" forces the JPEG 85 fallback
        const char* ext;
    };
    // Every file is larger than a limit of 0, so the last two rows encode twice, and the profile
    // has to reach the second encoding as well as the first.
    const Pass passes[] = {{"PNG", ResizeQuality::Png, "9999", ".png"},
                           {"JPEG 100", ResizeQuality::Jpeg100, "9999", ".jpg"},
                           {"JPEG 85 fallback from PNG", ResizeQuality::Png, "0", ".jpg"},
                           {"JPEG 85 fallback from JPEG 100", ResizeQuality::Jpeg100, "0", ".jpg"}};
    for (const Source& s : sources) {
        for (const Pass& p : passes) {
            SCOPED_TRACE(std::string(s.name) + ", " + p.name);
            const QString file = picture(QString::fromLatin1(s.file));
            WriteBytes(native(file), s.bytes);
            settings.quality = p.quality;
            settings.qSize = QString::fromLatin1(p.qSize);
            const QString result = run(file, false, true);
            ASSERT_TRUE(result.endsWith(QLatin1String(p.ext))) << result.toStdString();
            const auto reader = OpenFileReader(native(result));
            const auto decoded =
                result.endsWith(QLatin1String(".jpg")) ? OpenJpeg(*reader) : OpenPng(*reader);
            // Compares all the bytes, so a chunk lost, repeated or out of order in the
            // three-marker case is found.
            EXPECT_EQ(decoded->metadata().iccProfile, s.kept);
            if (result.endsWith(QLatin1String(".jpg"))) {
                const Bytes out = ReadBytes(native(result));
                // Built from a range and not from a C string, because the file contains zero bytes
                // that would end the text early.
                const std::string text(out.begin(), out.end());
                std::size_t found = 0;
                // The label occurs once in each marker, so counting it counts the markers. The
                // search goes on one byte further each time, or it would find the same place for
                // ever.
                for (auto at = text.find("ICC_PROFILE"); at != std::string::npos;
                     at = text.find("ICC_PROFILE", at + 1))
                    ++found;
                EXPECT_EQ(found, s.markers);
            }
            clearTemp();
        }
    }
}

TEST(ProcessResizeRules, Thresholds) {
    EXPECT_EQ(ThresholdBytes(QStringLiteral("500"), QStringLiteral("QSize")), 512000);
    // 2,097,151 * 1,024 stays just below 2,147,483,647, the largest signed 32-bit value; one KB
    // more would pass it.
    EXPECT_EQ(ThresholdBytes(QStringLiteral("2097151"), QStringLiteral("QSize")), 2147482624);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("0"), QStringLiteral("QSize")), 0);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("12.5"), QStringLiteral("QSize")), ImageError);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("99999999999"), QStringLiteral("QSize")),
                 ImageError);
    // A negative number is accepted and multiplied like any other. The encoding passes depend on
    // this: every file is then above the limit.
    EXPECT_EQ(ThresholdBytes(QStringLiteral("-1"), QStringLiteral("QSize")), -1024);
}

} // namespace
