#include "hosts/destinations/PictureFile.h"

#include <QFileInfo>

namespace vimbra::destinations {

QByteArray PictureType(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("bmp"))
        return "image/bmp";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    return "application/octet-stream";
}

std::unique_ptr<SegmentedBody> OpenPicture(const QString& path, QString* error) {
    auto body = std::make_unique<SegmentedBody>();
    QString reason;
    if (!body->addFile(path, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\": %2").arg(path, reason);
        return nullptr;
    }
    return body;
}

} // namespace vimbra::destinations
