#pragma once
#include <QString>
#include <QTextStream>

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra::cli {

// --add-destination FILE: reads the description and keeps the destination; prints the name it
// is kept under (0), or why it was refused on err (1; nothing is kept).
int RunAddDestination(const QString& file, destinations::DestinationStore& store, QTextStream& out,
                      QTextStream& err);

// --add-destination URL --public-url BASE: keeps storage of the user's (SFTP, FTP, S3) with the
// secrets of the environment (VIMBRA_DESTINATION_PASSWORD, VIMBRA_DESTINATION_KEY_ID,
// VIMBRA_DESTINATION_SECRET); prints the name (0), or why it was refused (1).
int RunAddStorageDestination(const QString& url, const QString& publicBase,
                             destinations::DestinationStore& store, QTextStream& out,
                             QTextStream& err);

// --destinations: one name a line (0).
int RunListDestinations(const destinations::DestinationStore& store, QTextStream& out);

} // namespace vimbra::cli
