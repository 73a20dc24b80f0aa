#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ByteReader.h"
#include "imaging/ImageError.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "imaging/ProcessResize.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    QString temp(const QString& name) const { return paths.temp + name; }
    static std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }

    QString run(const QString& file, bool deleteSource = false, bool force = false) {
        PictureResizer resizer([this] { return settings; }, paths, feedback);
        return resizer.ProcessResize(file, deleteSource, force);
    }
    // Files in the temporary folder.
    QStringList tempFiles() const { return QDir(paths.temp).entryList(QDir::Files, QDir::Name); }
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
            EXPECT_EQ(result, temp(QStringLiteral("shot.png")));
            EXPECT_FALSE(QFile::exists(source)) << "DeleteSource";
            EXPECT_EQ(
                feedback.events,
                (QStringList{QStringLiteral("status:Optimizing image size for upload..."),
                             QStringLiteral("events"), QStringLiteral("status:image processed")}));
        }
        for (const QString& f : tempFiles())
            QFile::remove(temp(f));
    }
}

TEST_F(ProcessResizeTest, ForceSkipsTheThresholds) {
    settings.qLower = false;
    const QString source = bmpOfSize(QStringLiteral("Capture.bmp"), 30054);
    EXPECT_EQ(run(source), source);
    const QString result = run(source, true, true);
    EXPECT_EQ(result, temp(QStringLiteral("Capture.png")));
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
    };
    const QString source = picture(QStringLiteral("noise.bmp"));
    WriteBmp(NoiseBitmap(200, 150), native(source));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = ResizeSettings{
            ResizeWidth::Original,       false, QStringLiteral("500"), c.quality, c.qLower,
            QString::fromLatin1(c.qSize)};
        const QString result = run(source, false, true);
        EXPECT_EQ(result, temp(QString::fromLatin1(c.expectedName)));
        EXPECT_EQ(tempFiles(), QStringList{QString::fromLatin1(c.expectedName)}) << "no leftovers";
        const QString jpeg = temp(QStringLiteral("noise.jpg"));
        if (QFile::exists(jpeg)) {
            // Tell JPEG 100 from JPEG 85 by the first luminance quantiser.
            const Bytes f = ReadBytes(native(jpeg));
            std::size_t at = 2;
            while (!(f[at] == 0xFF && f[at + 1] == 0xDB))
                at += 2 + (std::size_t{f[at + 2]} << 8 | f[at + 3]);
            const bool jpeg100 = f[at + 5] == 1;
            const bool want100 = c.quality == ResizeQuality::Jpeg100 && std::string(c.qSize) != "1";
            EXPECT_EQ(jpeg100, want100);
        }
        EXPECT_TRUE(QFile::exists(source));
        for (const QString& f : tempFiles())
            QFile::remove(temp(f));
    }
}

TEST_F(ProcessResizeTest, APreparedFileOfExactlyTheLimitStays) {
    // Find a picture whose PNG is a whole number of KB, then make that the limit.
    // Noise grows the file by about three bytes a pixel, so some width crosses 2048 exactly.
    const QString probe = temp(QStringLiteral("probe.png"));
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
        EXPECT_EQ(run(source, false, true), temp(QStringLiteral("exact.png")));
        EXPECT_EQ(QFileInfo(temp(QStringLiteral("exact.png"))).size(), size);
        settings.qSize = QString::number(size / 1024 - 1);
        EXPECT_EQ(run(source, false, true), temp(QStringLiteral("exact.jpg")));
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
        EXPECT_EQ(run(source, false, true), temp(QString::fromLatin1(c.prepared)));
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

TEST_F(ProcessResizeTest, APngInTheTemporaryFolderIsReplacedNotDeleted) {
    const QString source = temp(QStringLiteral("clip.png"));
    WritePng(NoiseBitmap(50, 40), native(source));
    settings.width = ResizeWidth::Max800;
    EXPECT_TRUE(LiesInFolder(source, paths.temp));
    EXPECT_EQ(run(source, LiesInFolder(source, paths.temp)), source);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(load(source).width(), 50);
    EXPECT_EQ(tempFiles(), QStringList{QStringLiteral("clip.png")});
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
    EXPECT_TRUE(tempFiles().isEmpty());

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
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST(ProcessResizeRules, ThresholdsAndFolders) {
    EXPECT_EQ(ThresholdBytes(QStringLiteral("500"), QStringLiteral("QSize")), 512000);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("2097151"), QStringLiteral("QSize")), 2147482624);
    EXPECT_EQ(ThresholdBytes(QStringLiteral("0"), QStringLiteral("QSize")), 0);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("12.5"), QStringLiteral("QSize")), ImageError);
    EXPECT_THROW(ThresholdBytes(QStringLiteral("99999999999"), QStringLiteral("QSize")),
                 ImageError);

    EXPECT_TRUE(LiesInFolder(QStringLiteral("/run/user/1/Vimbra/a.png"),
                             QStringLiteral("/run/user/1/vimbra")));
    EXPECT_TRUE(LiesInFolder(QStringLiteral("/run/user/1/vimbra/a.png"),
                             QStringLiteral("/run/user/1/vimbra/")));
    EXPECT_FALSE(LiesInFolder(QStringLiteral("/run/user/1/vimbra/sub/a.png"),
                              QStringLiteral("/run/user/1/vimbra/")));
    EXPECT_FALSE(
        LiesInFolder(QStringLiteral("/home/me/a.png"), QStringLiteral("/run/user/1/vimbra/")));
}

} // namespace
