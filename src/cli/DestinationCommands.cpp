#include "cli/DestinationCommands.h"

#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/SxcuImport.h"

namespace vimbra::cli {

int RunAddDestination(const QString& file, destinations::DestinationStore& store, QTextStream& out,
                      QTextStream& err) {
    destinations::ImportResult read = destinations::ReadSxcuFile(file);
    if (!read.destination) {
        err << QStringLiteral("vimbra-upload: ") << read.reason << Qt::endl;
        return 1;
    }
    QString why;
    const auto name = store.add(std::move(*read.destination), &why);
    if (!name) {
        err << QStringLiteral("vimbra-upload: the destination cannot be kept: %1").arg(why)
            << Qt::endl;
        return 1;
    }
    out << *name << Qt::endl;
    return 0;
}

int RunListDestinations(const destinations::DestinationStore& store, QTextStream& out) {
    for (const QString& name : store.names())
        out << name << Qt::endl;
    return 0;
}

} // namespace vimbra::cli
