#include "imaging/ProcessResize.h"

#include "imaging/BmpCodec.h"
#include "imaging/FileOutput.h"
#include "imaging/FileSize.h"
#include "imaging/ImageError.h"
#include "imaging/JpegCodec.h"
#include "imaging/Orientation.h"
#include "imaging/PngCodec.h"
#include "imaging/SmoothFit.h"
#include "platform/PathText.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace vimbra {
namespace {

constexpr int kMaxUploadHeight = 9999;

enum class SourceKind { Bmp, Jpeg, Png };

struct Pass {
    bool png = true;
    int quality = 85;
};

int WidthLimit(ResizeWidth choice, int pictureWidth) {
    switch (choice) {
    case ResizeWidth::Max800:
        return 800;
    case ResizeWidth::Max1200:
        return 1200;
    case ResizeWidth::Max1600:
        return 1600;
    case ResizeWidth::Original:
        break;
    }
    return pictureWidth;
}

// Decodes the source and encodes it into out, shrinking it when it is wider than the limit.
// Sizes follow the picture as shown: a JPEG's EXIF orientation is applied before the width rule.
// The resampler works on the rows as stored (to the stored-frame size of the target), and the
// turn is applied to its output, so only the picture at its final size is ever held whole; for
// a picture that is neither shrunk nor turned, nothing is.
void Encode(SourceKind kind, const std::string& sourcePath, ResizeWidth width, const Pass& pass,
            FileOutput& out) {
    const auto reader = OpenFileReader(sourcePath);
    std::unique_ptr<RowSource> source;
    int shownWidth = 0, shownHeight = 0; // the full picture as shown
    switch (kind) {
    case SourceKind::Bmp:
        source = OpenBmp(*reader);
        break;
    case SourceKind::Png:
        source = OpenPng(*reader);
        break;
    case SourceKind::Jpeg:
        source = OpenJpeg(*reader, [&](int w, int h) {
            shownWidth = w;
            shownHeight = h;
            const int limit = WidthLimit(width, w);
            return limit < w ? SmoothFitSize(w, h, limit, kMaxUploadHeight) : FitSize{};
        });
        break;
    }
    const PictureMetadata& metadata = source->metadata();
    const bool swap = SwapsSides(metadata.orientation);
    if (kind != SourceKind::Jpeg) {
        shownWidth = source->layout().width;
        shownHeight = source->layout().height;
    }
    const int limit = WidthLimit(width, shownWidth);
    std::unique_ptr<RowSource> scaled;
    std::unique_ptr<RowSource> oriented;
    std::unique_ptr<RowSource> truecolour;
    RowSource* rows = source.get();
    if (limit < shownWidth) {
        const FitSize size = SmoothFitSize(shownWidth, shownHeight, limit, kMaxUploadHeight);
        scaled = swap ? std::make_unique<MitchellResampler>(*rows, size.height, size.width)
                      : std::make_unique<MitchellResampler>(*rows, size.width, size.height);
        rows = scaled.get();
    }
    if (metadata.orientation != 1) {
        oriented = std::make_unique<OrientedRows>(*rows, metadata.orientation);
        rows = oriented.get();
    }
    if (!pass.png && rows->layout().indexed()) {
        truecolour = std::make_unique<TruecolourRows>(*rows);
        rows = truecolour.get();
    }
    // The profile is kept as it is; only one for RGB still describes the pixels written.
    const std::span<const std::uint8_t> profile =
        IsRgbProfile(metadata.iccProfile) ? std::span<const std::uint8_t>(metadata.iccProfile)
                                          : std::span<const std::uint8_t>();
    std::vector<std::uint8_t> row(rows->layout().rowBytes());
    const int height = rows->layout().height;
    if (pass.png) {
        PngWriter writer(rows->layout(), out, profile);
        for (int y = 0; y < height; ++y) {
            rows->readRow(row.data());
            writer.writeRow(row.data());
        }
        writer.finish();
    } else {
        JpegWriter writer(rows->layout(), pass.quality, out, profile);
        for (int y = 0; y < height; ++y) {
            rows->readRow(row.data());
            writer.writeRow(row.data());
        }
        writer.finish();
    }
}

QString FromUtf8(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The preparation folder of one call: removed again (when empty) unless the call succeeded.
class PreparationFolder {
public:
    explicit PreparationFolder(QString path) : path_(std::move(path)) {}
    ~PreparationFolder() {
        if (!kept_)
            RemovePreparationFolder(path_);
    }
    PreparationFolder(const PreparationFolder&) = delete;
    PreparationFolder& operator=(const PreparationFolder&) = delete;
    const QString& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    QString path_;
    bool kept_ = false;
};

} // namespace

std::int64_t ThresholdBytes(const QString& text, const QString& control) {
    bool ok = false;
    const int kb = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ImageError("'" + text.toStdString() + "' is not a valid integer value (" +
                         control.toStdString() + ")");
    return std::int64_t{kb} * 1024;
}

QString PreparedBaseName(const QString& fileName) {
    QString name = fileName.mid(fileName.lastIndexOf(kFolderSeparator) + 1);
    for (const auto* ext : {".bmp", ".jpg", ".png"}) {
        const int at = name.indexOf(QLatin1String(ext));
        if (at >= 0)
            name.remove(at, 4);
    }
    return name;
}

QString LowerExtension(const QString& fileName) {
    const QString name = fileName.mid(fileName.lastIndexOf(kFolderSeparator) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

PictureResizer::PictureResizer(std::function<ResizeSettings()> settings, const Paths& paths,
                               ResizeFeedback& feedback)
    : settings_(std::move(settings)), paths_(paths), feedback_(feedback) {}

QString PictureResizer::ProcessResize(const QString& fileName, bool deleteSource, bool force) {
    const ResizeSettings s = settings_();

    // 1. Thresholds: files that may go out as they are.
    if (!force) {
        const bool original = s.width == ResizeWidth::Original;
        if (original && !s.qLower)
            return fileName;
        const std::int64_t size = FileSizeOf(fileName);
        if (original && size < ThresholdBytes(s.qSize, QStringLiteral("QSize")))
            return fileName;
        if (!original && s.sizeResizeIf &&
            size < ThresholdBytes(s.sizeResizeKB, QStringLiteral("SizeResizeKB")))
            return fileName;
    }

    // 2. Type.
    const QString ext = LowerExtension(fileName);
    SourceKind kind;
    if (ext == QLatin1String(".gif"))
        return fileName;
    if (ext == QLatin1String(".jpg"))
        kind = SourceKind::Jpeg;
    else if (ext == QLatin1String(".bmp"))
        kind = SourceKind::Bmp;
    else if (ext == QLatin1String(".png"))
        kind = SourceKind::Png;
    else {
        feedback_.showMessage(QStringLiteral("wrong filename: ") + ext);
        return {};
    }

    // 3. Where the prepared file goes: a folder of its own in the temporary folder, so that no
    // other preparation (of a same-named picture, or in another process) can replace it.
    const QString temp = EnsureTrailingBackslash(paths_.GetTempFolder());
    if (temp.isEmpty())
        throw ImageError(fileName.toStdString() + ": there is no private temporary folder");
    // Without QLower every first pass stays. A negative limit compares as it stands: every file
    // is above it.
    std::optional<std::int64_t> fallbackLimit;
    if (s.qLower)
        fallbackLimit = ThresholdBytes(s.qSize, QStringLiteral("QSize"));
    PreparationFolder folder(MakePreparationFolder(temp));
    if (folder.path().isEmpty()) {
        const int error = errno;
        throw ImageError(fileName.toStdString() + ": cannot make a folder in " +
                         QFile::encodeName(temp).toStdString() + " (" + std::strerror(error) + ")");
    }
    const QString base = folder.path() + PreparedBaseName(fileName);

    // 4. Tell the user.
    feedback_.setStatus(QStringLiteral("Optimizing image size for upload..."));
    feedback_.processPendingEvents();

    // 5.-7. Decode, shrink and encode, in at most two passes.
    const std::string sourcePath = QFile::encodeName(fileName).toStdString();
    Pass pass;
    pass.png = s.quality == ResizeQuality::Png;
    pass.quality = s.quality == ResizeQuality::Jpeg100 ? 100 : 85;
    QString prepared;
    for (;;) {
        prepared = base + (pass.png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
        FileOutput out(QFile::encodeName(prepared).toStdString());
        try {
            Encode(kind, sourcePath, s.width, pass, out);
        } catch (const EncodeError& e) {
            feedback_.showMessage(FromUtf8(e));
            if (!pass.png)
                feedback_.setStatus(QStringLiteral("Error: ") + FromUtf8(e));
            return {};
        } catch (const DecodeError& e) {
            if (kind != SourceKind::Jpeg)
                throw;
            feedback_.showMessage(FromUtf8(e));
            return {};
        }
        const bool lastPass = !pass.png && pass.quality == 85;
        if (lastPass || !fallbackLimit || static_cast<std::int64_t>(out.size()) <= *fallbackLimit) {
            out.commit();
            break;
        }
        // Too large: this file is given up and a JPEG 85 is made instead. The source is decoded
        // again, so it must still be intact here.
        pass.png = false;
        pass.quality = 85;
    }
    folder.keep();

    // 8. Finish. The prepared file is always a new one, never the source itself.
    if (deleteSource) {
        QFile::remove(fileName);
        if (IsPreparedFile(fileName, temp))
            RemovePreparationFolder(QFileInfo(fileName).absolutePath());
    }
    feedback_.setStatus(QStringLiteral("image processed"));
    return prepared;
}

} // namespace vimbra
