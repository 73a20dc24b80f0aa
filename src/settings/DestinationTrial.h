#pragma once
// Trying a destination from the settings: a small picture made on the spot is uploaded as any
// picture would be, and what came back is put into words for the user.
#include "hosts/destinations/Destination.h"
#include "hosts/destinations/DestinationUpload.h"

#include <QString>

namespace vimbra {
class PreferenceStore;
}

namespace vimbra::destinations {

// Writes a small PNG into tempFolder (the program's private temporary folder), uploads it with
// the destinations' client settings and timeouts, and removes it again.
UploadOutcome TryDestination(const Destination& destination, const PreferenceStore& store,
                             const QString& tempFolder);

// The outcome as the settings show it: the addresses read from the answer, or why nothing was
// sent, then the answer itself (its beginning, when long).
QString TrialReport(const UploadOutcome& outcome);

} // namespace vimbra::destinations
