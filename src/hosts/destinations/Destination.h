#pragma once
// A destination of the user's own: an HTTP upload described by its server (imported from a
// .sxcu file), or storage of the user's (SFTP, FTP, S3), kept under a name of its own beside the
// two built-in hosts.
#include "hosts/destinations/StorageSettings.h"
#include "hosts/destinations/Template.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vimbra::destinations {

using NamedValues = QList<QPair<QString, QString>>;

struct Destination {
    enum class Body {
        Multipart, // multipart/form-data: the picture in fileFormName, the arguments as fields
        Binary     // the picture's bytes are the whole body
    };

    QString name;
    DestinationKind kind = DestinationKind::Http;
    StorageSettings storage; // kinds other than Http; the fields below are Http's
    QString version;         // of the format the description was written for, as it said
    TemplateSyntax syntax = TemplateSyntax::Braces;
    QByteArray method = "POST"; // POST, PUT or PATCH
    // Request side: the address, its query parameters, headers and form fields may use
    // {filename}, {random:...} and {base64:...}.
    QString requestUrl;
    NamedValues parameters;
    NamedValues headers;
    Body body = Body::Multipart;
    QString fileFormName;
    NamedValues arguments;
    // Answer side. An empty url template takes the whole answer as the address.
    QString url;
    QString thumbnailUrl;
    QString deletionUrl;
    QString errorMessage;
    QStringList regexList; // the patterns $regex:N$ refers to (older files)
};

} // namespace vimbra::destinations
