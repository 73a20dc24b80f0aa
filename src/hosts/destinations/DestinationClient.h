#pragma once
// The HTTP client settings every request to a destination of the user's uses: the window's
// uploads, the command-line uploader's and the deletions from the upload log.
#include "net/HttpCli.h"

namespace vimbra {
class PreferenceStore;
}

namespace vimbra::destinations {

// The stored choice of a destination in the host chooser, beside ComboBox1_ItemIndex (which
// then says 0, so that a version without destinations takes the Vimbra host).
inline constexpr char kChosenDestinationKey[] = "ComboBox1_Destination";

// HTTP/1.1, the program named as the agent; everything else as the two hosts' client.
HttpCliSettings DestinationClientSettings();

// The hosts' timeouts, with the stall time taken from "Destinations/StallSeconds" when it is
// stored (a slow server of the user's may need longer, a test shorter).
HttpTimeouts DestinationTimeouts(const PreferenceStore& store);

} // namespace vimbra::destinations
