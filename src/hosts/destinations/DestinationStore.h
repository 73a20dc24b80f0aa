#pragma once
// Where the user's destinations are kept. Today a folder of files (DestinationFolder); keeping
// their tokens in the desktop's secret service instead goes behind this same interface.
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
};

// "vimbra" and "korvel", in any letter case, belong to the two built-in hosts.
bool IsReservedName(const QString& name);

// wanted, or wanted with " (2)", " (3)", ... when it is taken (letter case ignored) or reserved.
QString UniqueName(const QString& wanted, const QStringList& taken);

} // namespace vimbra::destinations
