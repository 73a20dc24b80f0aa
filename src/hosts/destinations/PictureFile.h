#pragma once
// The picture's file as it goes to a destination: its content type, and its bytes as a body
// streamed from disk.
#include "net/RequestBody.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vimbra::destinations {

// The content type the file's extension gives (image/png, ...; application/octet-stream).
QByteArray PictureType(const QString& path);

// The file as a body; null, with the message for the user in error, when it cannot be opened.
std::unique_ptr<SegmentedBody> OpenPicture(const QString& path, QString* error);

} // namespace vimbra::destinations
