/*
 * Puts captures on disk, either redrawn as a 24-bit BMP or byte for byte when already encoded, and
 * tells an encoded picture's type from its first bytes.
 */
#include "app/capture/CaptureBitmap.h"

#include "imaging/Bitmap.h"
#include "imaging/BmpCodec.h"
#include "imaging/FileOutput.h"

#include <QFile>

#include <QPainter>
#include <cstring>

namespace vimbra {

void SaveCaptureBmp(const QImage& picture, const QString& path) {
    QImage rgb;
    if (picture.hasAlphaChannel()) {
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        // The painter ends with this block, before the pixels are read.
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    } else {
        rgb = picture.convertToFormat(QImage::Format_RGB888);
    }
    Bitmap bitmap = Bitmap::Rgb24(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.row(y), rgb.constScanLine(y), bitmap.rowBytes());
    WriteBmp(bitmap, path.toStdString());
}

QString EncodedPictureExtension(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral(".png");
    if (bytes.startsWith("BM"))
        return QStringLiteral(".bmp");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral(".jpg");
    return {};
}

void SaveCaptureBytes(const QByteArray& bytes, const QString& path) {
    FileOutput out(QFile::encodeName(path).toStdString());
    out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Not reached when write throws.
    out.commit();
}

} // namespace vimbra
