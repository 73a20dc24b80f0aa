/*
 * Loads a picture for the preview box, choosing the decoder by the lower-cased extension. A GIF is
 * read by Qt and kept at its own size. JPEG, PNG and BMP rows are pulled through OrientedRows into
 * one whole Bitmap, from which both the clipboard image and the box-sized one are made. Other
 * extensions give an empty result of Kind::None.
 */
#include "imaging/Preview.h"

#include "imaging/BmpCodec.h"
#include "imaging/ImageError.h"
#include "imaging/JpegCodec.h"
#include "imaging/Orientation.h"
#include "imaging/PngCodec.h"
#include "imaging/ProcessResize.h"
#include "imaging/SmoothFit.h"

#include <QFile>
#include <QImageReader>

#include <cstring>

namespace vimbra {
namespace {

QImage ToImage(const Bitmap& bitmap) {
    if (bitmap.layout.indexed()) {
        QImage image(bitmap.width(), bitmap.height(), QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (const Rgb& c : bitmap.layout.palette)
            colours.push_back(qRgb(c.r, c.g, c.b));
        image.setColorTable(colours);
        for (int y = 0; y < bitmap.height(); ++y)
            std::memcpy(image.scanLine(y), bitmap.row(y), bitmap.rowBytes());
        return image;
    }
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB888);
    // QImage pads scan lines to 4 bytes: a 5-pixel RGB888 row has 15 bytes of pixels but a stride
    // of 16, so rows are copied one at a time.
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.row(y), bitmap.rowBytes());
    return image;
}

} // namespace

PreviewPicture LoadPic(const QString& fileName, QSize box) {
    PreviewPicture result;
    const QString ext = LowerExtension(fileName);
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (ext == QLatin1String(".gif")) {
        QImageReader reader(fileName);
        // Only one read() is made, so an animated GIF shows its first frame.
        QImage image = reader.read();
        if (image.isNull())
            throw ImageError(path + ": cannot load the picture (" +
                             reader.errorString().toStdString() + ")");
        result.kind = PreviewPicture::Kind::Gif;
        result.shown = std::move(image);
        return result;
    }
    // Returns before the file is opened, so a missing file with such an extension throws nothing;
    // ".jpeg" ends here too.
    if (ext != QLatin1String(".jpg") && ext != QLatin1String(".png") &&
        ext != QLatin1String(".bmp"))
        return result;
    const auto reader = OpenFileReader(path);
    std::unique_ptr<RowSource> source;
    if (ext == QLatin1String(".jpg"))
        source = OpenJpeg(*reader);
    else if (ext == QLatin1String(".png"))
        source = OpenPng(*reader);
    else
        source = OpenBmp(*reader);
    // Shown upright: a JPEG's EXIF orientation is applied (transparency is already on white).
    OrientedRows upright(*source, source->metadata().orientation);
    const Bitmap picture = ReadAll(upright);
    result.kind = PreviewPicture::Kind::Scaled;
    result.clipboard = ToImage(picture);
    result.shown = ToImage(SmoothFit(picture, box.width(), box.height()));
    return result;
}

} // namespace vimbra
