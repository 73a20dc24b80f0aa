#pragma once
// Uploads to a folder on the user's own server over SFTP or FTP(S), and deletions there.
// A picture is sent under a temporary name and renamed to its stored name once it is whole, so a
// broken or cancelled upload never leaves a half picture under a picture's name; the temporary
// file is removed again where the server lets us. A name that is taken is never overwritten:
// the folder is listed first and a taken name replaced by a random one (OpenSSH's server also
// refuses to rename onto an existing file).
#include "hosts/destinations/Destination.h"
#include "hosts/destinations/DestinationUpload.h"
#include "hosts/destinations/StorageContext.h"

namespace vimbra::destinations {

UploadOutcome UploadToRemoteFolder(HttpCli& client, const Destination& destination,
                                   const QString& path, const StorageContext& context);

DeleteOutcome DeleteFromRemoteFolder(HttpCli& client, const Destination& destination,
                                     const QString& storedPath, const StorageContext& context);

} // namespace vimbra::destinations
