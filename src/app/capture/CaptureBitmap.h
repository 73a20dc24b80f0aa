#pragma once
#include <QImage>
#include <QString>

namespace vimbra {

// Writes a captured picture as a 24-bit BMP file; see-through parts are laid on white. Throws
// ImageError naming the file when it cannot be written.
void SaveCaptureBmp(const QImage& picture, const QString& path);

} // namespace vimbra
