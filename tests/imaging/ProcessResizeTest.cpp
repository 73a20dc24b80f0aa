#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ByteReader.h"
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
        paths.temp = dir.path() + QStringLiteral("/temp/");
    }

    QString picture(const QString& name) const {
        return dir.path() + QStringLiteral("/pictures/") + name;
    }
    static std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }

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
        names.sort();
        return names;
    }
    // Everything in the temporary folder, folders included.
    QStringList tempEntries() const {
        return QDir(paths.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    void clearTemp() const {
        for (const QString& e : tempEntries()) {
            QDir(paths.temp + e).removeRecursively();
            QFile::remove(paths.temp + e);
        }
    }
    // The prepared file's name when it lies in a preparation folder of its own in the temporary
    // folder, else a text that tells what it is.
    QString preparedName(const QString& result) const {
        if (!IsPreparedFile(result, paths.temp))
            return QStringLiteral("not a prepared file: ") + result;
        return QFileInfo(result).fileName();
    }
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
        const QString source = bmpOfSize(QStringLiteral("shot.bmp"), c.fileBytes);
        feedback = RecordingFeedback{};
        const QString result = run(source, true);
        if (c.unchanged) {
            EXPECT_EQ(result, source);
            EXPECT_TRUE(QFile::exists(source));
            EXPECT_TRUE(tempFiles().isEmpty());
            EXPECT_TRUE(feedback.events.isEmpty());
        } else {
            EXPECT_EQ(preparedName(result), QStringLiteral("shot.png"));
            EXPECT_FALSE(QFile::exists(source)) << "DeleteSource";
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
        EXPECT_EQ(tempFiles(), QStringList{QString::fromLatin1(c.expectedName)}) << "no leftovers";
        EXPECT_EQ(tempEntries().size(), 1) << "one preparation folder";
        const QString jpeg = result;
        if (jpeg.endsWith(QLatin1String(".jpg"))) {
            // Tell JPEG 100 from JPEG 85 by the first luminance quantiser.
            const Bytes f = ReadBytes(native(jpeg));
            std::size_t at = 2;
            while (!(f[at] == 0xFF && f[at + 1] == 0xDB))
                at += 2 + (std::size_t{f[at + 2]} << 8 | f[at + 3]);
            const bool jpeg100 = f[at + 5] == 1;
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
        const Bitmap b =
            NoiseBitmap(100 + static_cast<int>(seed / 3), 1 + static_cast<int>(seed % 3), seed);
        WritePng(b, native(probe));
        const auto size = QFileInfo(probe).size();
        if (size % 1024 != 0 || size < 2048)
            continue;
        QFile::remove(probe);
        const QString source = picture(QStringLiteral("exact.bmp"));
        WriteBmp(b, native(source));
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
    const Case cases[] = {{"Holiday.JPG", "Holiday.JPG.png"},
                          {"a.bmp.bmp", "a.bmp.png"},
                          {"x.jpg.png", "x.png"},
                          {"shot.png.jpg", "shot.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = picture(QString::fromLatin1(c.source));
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
    WriteBytes(native(gif), Bytes(10, 'G'));
    EXPECT_EQ(run(gif, true, true), gif);
    EXPECT_TRUE(QFile::exists(gif));
    EXPECT_TRUE(feedback.events.isEmpty());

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
        WriteBmp(NoiseBitmap(10 + i, 5), native(sources[i]));
        results << run(sources[i], false, true);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(preparedName(results[i]), QStringLiteral("a.png"));
        EXPECT_EQ(results.count(results[i]), 1);
        EXPECT_EQ(load(results[i]).width(), 10 + i) << "the file holds its own picture";
    }
}

TEST_F(ProcessResizeTest, ConcurrentPreparationsNeverShareAFile) {
    constexpr int kThreads = 6;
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
            RecordingFeedback own;
            PictureResizer resizer([this] { return settings; }, paths, own);
            results[static_cast<std::size_t>(t)] =
                resizer.ProcessResize(sources[static_cast<std::size_t>(t)], false, true);
        });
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
    WriteBytes(native(badJpeg), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    EXPECT_EQ(run(badJpeg, true, true), QString());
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
        EXPECT_THROW(
            try { run(file, true, true); } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find(native(file)), std::string::npos) << e.what();
                throw;
            },
            ImageError);
        EXPECT_TRUE(file.contains(QLatin1String("missing")) || QFile::exists(file));
    }
    settings.qSize = QStringLiteral("5O0");
    EXPECT_THROW(run(badBmp), ImageError);
    settings.qSize = QStringLiteral("500");
    settings.width = ResizeWidth::Max800;
    settings.sizeResizeIf = true;
    settings.sizeResizeKB = QString();
    EXPECT_THROW(run(badBmp), ImageError);
    EXPECT_TRUE(tempEntries().isEmpty()) << "no file and no preparation folder is left";
}

TEST(ProcessResizeRules, Thresholds) {
    EXPECT_EQ(ThresholdBytes(QStringLiteral("500"), QStringLiteral("QSize")), 512000);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("2097151"), QStringLiteral("QSize")), 2147482624);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("0"), QStringLiteral("QSize")), 0);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("12.5"), QStringLiteral("QSize")), ImageError);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("99999999999"), QStringLiteral("QSize")),
                 ImageError);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("-1"), QStringLiteral("QSize")), -1024);
}

} // namespace
