#pragma once
// The request side of a destination filled in for one picture.
#include "hosts/destinations/Destination.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vimbra::destinations {

struct RequestParts {
    QString address; // the request address with its query parameters
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QPair<QByteArray, QByteArray>> fields; // form fields of a multipart body
};

// Fills in the address, parameters, headers and form fields for a file name; nothing, and why
// in error, when a template cannot be read or the address is not an http or https address.
std::optional<RequestParts> FillRequest(const Destination& destination, const QString& fileName,
                                        QString* error);

} // namespace vimbra::destinations
