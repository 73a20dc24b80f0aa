#pragma once
// An SFTP server whose host key is not known yet: the user is shown its fingerprint and asked
// once whether to accept it; accepted, the upload is tried once more and the key is kept.
#include "hosts/destinations/DestinationUpload.h"

#include <QString>

#include <functional>

namespace vimbra {

class Dialogs;

// The question for a server ("host" or "host:port") and its key's fingerprint.
QString HostKeyQuestion(const QString& server, const QString& fingerprint);

// The server as the question names it: the host, with the port when it is not SSH's own.
QString HostKeyServer(const destinations::StorageSettings& storage);

// Runs upload with context; when its outcome names an unknown host key, asks through dialogs
// and, on Yes, runs it once more with that key accepted. On No the first outcome is returned.
destinations::UploadOutcome UploadAskingForHostKey(
    const std::function<destinations::UploadOutcome(const destinations::StorageContext&)>& upload,
    destinations::StorageContext context, const QString& server, Dialogs& dialogs);

} // namespace vimbra
