#include "app/capture/CaptureBitmap.h"

#include "imaging/Bitmap.h"
#include "imaging/BmpCodec.h"

#include <QPainter>
#include <cstring>

namespace vimbra {

void SaveCaptureBmp(const QImage& picture, const QString& path) {
    QImage rgb;
    if (picture.hasAlphaChannel()) {
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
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

} // namespace vimbra
