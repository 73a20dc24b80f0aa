#include "cli/DestinationCommands.h"

#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/StorageUrl.h"
#include "hosts/destinations/SxcuImport.h"

namespace vimbra::cli {

namespace {
// Keeps the destination and prints the name it got (0), or why it cannot be kept (1).
int Keep(destinations::Destination destination, destinations::DestinationStore& store,
         QTextStream& out, QTextStream& err) {
    QString why;
    const auto name = store.add(std::move(destination), &why);
    if (!name) {
        err << QStringLiteral("vimbra-upload: the destination cannot be kept: %1").arg(why)
            << Qt::endl;
        return 1;
    }
    out << *name << Qt::endl;
    return 0;
}
} // namespace

int RunAddDestination(const QString& file, destinations::DestinationStore& store, QTextStream& out,
                      QTextStream& err) {
    destinations::ImportResult read = destinations::ReadSxcuFile(file);
    if (!read.destination) {
        err << QStringLiteral("vimbra-upload: ") << read.reason << Qt::endl;
        return 1;
    }
    return Keep(std::move(*read.destination), store, out, err);
}

int RunAddStorageDestination(const QString& url, const QString& publicBase,
                             destinations::DestinationStore& store, QTextStream& out,
                             QTextStream& err) {
    destinations::StorageSecrets secrets;
    secrets.password = qEnvironmentVariable("VIMBRA_DESTINATION_PASSWORD");
    secrets.keyId = qEnvironmentVariable("VIMBRA_DESTINATION_KEY_ID");
    secrets.secret = qEnvironmentVariable("VIMBRA_DESTINATION_SECRET");
    destinations::ImportResult read = destinations::ParseStorageUrl(url, publicBase, secrets);
    if (!read.destination) {
        err << QStringLiteral("vimbra-upload: the destination is refused: %1").arg(read.reason)
            << Qt::endl;
        return 1;
    }
    if (read.destination->kind == destinations::DestinationKind::Ftp &&
        !read.destination->storage.tls)
        err << QStringLiteral("vimbra-upload: warning: plain FTP sends the password and the "
                              "pictures unencrypted; ftps:// encrypts them")
            << Qt::endl;
    if (read.destination->kind == destinations::DestinationKind::S3 &&
        read.destination->storage.endpoint.startsWith(QLatin1String("http:")))
        err << QStringLiteral("vimbra-upload: warning: the endpoint is not https: the pictures "
                              "go unencrypted (the secret itself is never sent)")
            << Qt::endl;
    return Keep(std::move(*read.destination), store, out, err);
}

int RunListDestinations(const destinations::DestinationStore& store, QTextStream& out) {
    for (const QString& name : store.names())
        out << name << Qt::endl;
    return 0;
}

} // namespace vimbra::cli
