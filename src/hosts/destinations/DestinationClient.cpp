#include "hosts/destinations/DestinationClient.h"

#include "platform/PreferenceStore.h"

namespace vimbra::destinations {

HttpCliSettings DestinationClientSettings() {
    HttpCliSettings settings = HttpCliSettings::Uploads();
    settings.agent = "VimbraUploader/2.15";
    settings.accept = "*/*";
    settings.http11 = true;
    return settings;
}

HttpTimeouts DestinationTimeouts(const PreferenceStore& store) {
    HttpTimeouts timeouts;
    if (const auto stall = store.intValue(QStringLiteral("Destinations/StallSeconds"));
        stall && *stall > 0)
        timeouts.stall = std::chrono::seconds(*stall);
    return timeouts;
}

} // namespace vimbra::destinations
