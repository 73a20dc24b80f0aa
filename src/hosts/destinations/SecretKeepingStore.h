#pragma once
// The user's destinations with their secrets in the desktop's secret service: the files of the
// folder keep a placeholder where a token was (see Secrets.h), and the secret service one entry
// per destination, under the destination's name, holding what was taken out. Where no secret
// service runs, everything stays in the destination's private file, as the folder keeps it.
// Secrets are kept before the file that refers to them, and forgotten after it.
#include "hosts/destinations/DestinationStore.h"

#include <memory>

namespace vimbra {
class SecretStore;
}

namespace vimbra::destinations {

class SecretKeepingStore final : public DestinationStore {
public:
    SecretKeepingStore(std::unique_ptr<DestinationStore> files,
                       std::unique_ptr<SecretStore> secrets);
    ~SecretKeepingStore() override;

    QStringList names() const override;
    std::optional<Destination> find(const QString& name, QString* error) const override;
    std::optional<QString> add(Destination destination, QString* error) override;
    std::optional<QString> replace(const QString& name, Destination destination,
                                   QString* error) override;
    bool remove(const QString& name, QString* error) override;
    SecretKeeping secretKeeping() override;

private:
    std::unique_ptr<DestinationStore> files_;
    std::unique_ptr<SecretStore> secrets_;
};

// The user's destinations as the program and vimbra-upload keep them: the folder under the
// configuration folder, the secrets in the given secret service.
std::unique_ptr<DestinationStore> OpenUserDestinations(std::unique_ptr<SecretStore> secrets);

} // namespace vimbra::destinations
