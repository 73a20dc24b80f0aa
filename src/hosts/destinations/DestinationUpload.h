#pragma once
// Sending one picture to a destination of the user's and reading the addresses from its answer.
#include "hosts/destinations/Destination.h"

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
};

// The largest answer read from a destination.
inline constexpr std::uint64_t kMaxAnswerBytes = 1024 * 1024;

// Sends the picture file with the client (its timeouts, progress events and TLS verification
// as set; the method, headers, body and answer cap are set here), the file streamed from disk.
// Addresses are taken from the answer only when they are http or https and one line.
UploadOutcome UploadToDestination(HttpCli& client, const Destination& destination,
                                  const QString& path);

} // namespace vimbra::destinations
