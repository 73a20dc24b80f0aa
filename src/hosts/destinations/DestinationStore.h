#pragma once
// Where the user's destinations are kept: a folder of files (DestinationFolder), and over it the
// store that keeps their tokens in the desktop's secret service (SecretKeepingStore).
#include "hosts/destinations/Destination.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vimbra::destinations {

class DestinationStore {
public:
    virtual ~DestinationStore() = default;
    // The names of the kept destinations, sorted without regard to letter case.
    virtual QStringList names() const = 0;
    // The destination of that exact name; nothing when there is none (error says why when a
    // kept file cannot be read).
    virtual std::optional<Destination> find(const QString& name, QString* error) const = 0;
    // Keeps a new destination under a name no other destination and no built-in host has
    // (UniqueName); the name it got, or nothing and why in error (nothing is kept then).
    virtual std::optional<QString> add(Destination destination, QString* error) = 0;
    // Keeps destination in place of the one called name; a different name renames it, and must
    // be free (no other destination's in any letter case, not reserved) and not empty. The name
    // it is kept under, or nothing and why (the old one stays then).
    virtual std::optional<QString> replace(const QString& name, Destination destination,
                                           QString* error) = 0;
    // Forgets the destination called name; false and why when it cannot.
    virtual bool remove(const QString& name, QString* error) = 0;

    // Where tokens (see IsSecretName) end up: the secret service, or the destination's own
    // private file (mode 0600) where none runs.
    enum class SecretKeeping { SecretService, PrivateFile };
    virtual SecretKeeping secretKeeping() { return SecretKeeping::PrivateFile; }
};

// Why newName cannot replace oldName among taken (empty when it can): empty, reserved, or the
// name of another destination.
QString RenameRefusal(const QString& oldName, const QString& newName, const QStringList& taken);

// "vimbra" and "korvel", in any letter case, belong to the two built-in hosts.
bool IsReservedName(const QString& name);

// wanted, or wanted with " (2)", " (3)", ... when it is taken (letter case ignored) or reserved.
QString UniqueName(const QString& wanted, const QStringList& taken);

} // namespace vimbra::destinations
