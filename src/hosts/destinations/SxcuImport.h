#pragma once
// Reading a destination's description (.sxcu, JSON) in both generations of the format:
//   newer  Version >= 14, RequestMethod, Parameters, Headers, Body (MultipartFormData, Binary,
//          FormURLEncoded, JSON, XML, None), Arguments, FileFormName, Data, URL, ThumbnailURL,
//          DeletionURL, ErrorMessage; templates in braces.
//   older  RequestType, FileFormName, Arguments (form fields), ResponseType, RegexList; templates
//          between dollars.
// A file is accepted only when it describes a picture upload this program can make; every
// template is checked here, so an upload never meets syntax it does not know.
#include "hosts/destinations/Destination.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vimbra::destinations {

struct ImportResult {
    std::optional<Destination> destination;
    QString reason; // why it was refused
};

ImportResult ParseSxcu(const QByteArray& json);

// ParseSxcu of a file's content; a file that cannot be read or is too large for a description
// (1 MB) is refused too. The reason names the file.
ImportResult ReadSxcuFile(const QString& path);

// Where a destination sends pictures, for the user: the host name of its request address, or
// the address without its query when it names no host.
QString RequestHostText(const Destination& destination);

// The description as the program keeps it: the same format, read back with ParseSxcu.
QByteArray StoredSxcu(const Destination& destination);

} // namespace vimbra::destinations
