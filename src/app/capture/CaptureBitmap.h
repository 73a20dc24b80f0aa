#pragma once
#include <QImage>
#include <QString>

namespace vimbra {

// Writes a captured picture as a 24-bit BMP file; see-through parts are laid on white. Throws
// ImageError naming the file when it cannot be written.
void SaveCaptureBmp(const QImage& picture, const QString& path);

// The extension for a picture file's bytes by their signature: ".png", ".bmp" or ".jpg"; empty
// for anything else.
QString EncodedPictureExtension(const QByteArray& bytes);

// Writes a picture file's bytes as they are. Throws ImageError naming the file when it cannot be
// written.
void SaveCaptureBytes(const QByteArray& bytes, const QString& path);

} // namespace vimbra
