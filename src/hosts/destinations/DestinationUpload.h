#pragma once
// Sending one picture to a destination of the user's and reading the addresses from its answer.
#include "hosts/destinations/Destination.h"
#include "hosts/destinations/StorageContext.h"

#include <QString>

#include <cstdint>

namespace vimbra {
class HttpCli;
}

namespace vimbra::destinations {

struct UploadOutcome {
    bool sent = false;
    QString address;   // an http or https address, when sent
    QString thumbnail; // the same, or empty
    QString deletion;  // the same, or empty
    QString error;     // one line for the user, when not sent
    QByteArray answer; // what the host answered (up to kMaxAnswerBytes), when it answered
    // Storage of the user's (SFTP, FTP, S3): where the picture was stored (the path on the
    // server, or the object's key), for the log and DeleteFromDestination.
    QString storedPath;
    // SFTP: the fingerprint ("SHA256:...") of a host key that is not known yet, when that is
    // why nothing was sent; accepting it (StorageContext::acceptedHostKey) and trying again
    // keeps it.
    QString unknownHostKey;
};

struct DeleteOutcome {
    bool deleted = false;
    QString error; // one line for the user, when not deleted
};

// The largest answer read from a destination.
inline constexpr std::uint64_t kMaxAnswerBytes = 1024 * 1024;

// Sends the picture file with the client (its timeouts, progress events and TLS verification
// as set; the method, headers, body and answer cap are set here), the file streamed from disk.
// Addresses are taken from the answer only when they are http or https and one line.
// Storage of the user's is sent to by its own protocol, with the client's progress events, Abort()
// and timeouts; context says which host keys are known.
UploadOutcome UploadToDestination(HttpCli& client, const Destination& destination,
                                  const QString& path, const StorageContext& context = {});

// Removes a stored picture (storedPath of its upload) from storage of the user's.
DeleteOutcome DeleteFromDestination(HttpCli& client, const Destination& destination,
                                    const QString& storedPath, const StorageContext& context = {});

} // namespace vimbra::destinations
