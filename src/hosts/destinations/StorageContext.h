#pragma once
// What an upload to the user's own storage needs besides the destination: where host keys are
// known, and a host key the user accepted for this run.
#include "hosts/destinations/HostKeys.h"

#include <QString>

namespace vimbra::destinations {

struct StorageContext {
    QString knownHostsFile = DefaultKnownHostsFile(); // the program's own; accepted keys go here
    QString userKnownHostsFile = UserKnownHostsFile();
    // "SHA256:..." of an unknown host key the user accepts: kept in knownHostsFile when met.
    QString acceptedHostKey;
};

} // namespace vimbra::destinations
