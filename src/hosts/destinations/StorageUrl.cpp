/*
 * Turns a one-line storage address into a destination, taking the public base and the secrets from
 * separate arguments. The scheme picks the kind, the host becomes the server or bucket, the path
 * the folder or key prefix, and query options fill in the rest. Each refusal returns early with a
 * reason, and the destination is handed over only after UsableStorage accepts it.
 */
#include "hosts/destinations/StorageUrl.h"

#include <QUrl>
#include <QUrlQuery>

namespace vimbra::destinations {

bool IsStorageUrl(const QString& text) {
    for (const char* scheme : {"sftp://", "ftps://", "ftp://", "s3://"})
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

ImportResult ParseStorageUrl(const QString& text, const QString& publicBase,
                             const StorageSecrets& secrets) {
    ImportResult out;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        out.reason = QStringLiteral("%1 is not a valid address").arg(text);
        return out;
    }
    if (!url.password().isEmpty()) {
        out.reason = QStringLiteral("a password does not belong in the address, where other "
                                    "users can read it: give it in VIMBRA_DESTINATION_PASSWORD "
                                    "or VIMBRA_DESTINATION_SECRET");
        return out;
    }
    const QUrlQuery query(url);
    // An absent option and an empty one both come back as an empty string and are treated alike.
    const auto option = [&query](const char* name) {
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    Destination d;
    StorageSettings& s = d.storage;
    const QString scheme = url.scheme().toLower();
    s.publicBase = publicBase;
    s.caFile = option("ca-file");
    if (const QString random = option("random"); !random.isEmpty()) {
        bool ok = false;
        s.randomNameLength = random.toInt(&ok);
        // Only the lower bound is checked here; random=80 gets past this and is refused by
        // UsableStorage.
        if (!ok || s.randomNameLength <= 0) {
            out.reason = QStringLiteral("random= takes a number of characters");
            return out;
        }
    }
    // Decoding can bring in control characters, as "%0A" becomes a line feed; UsableStorage
    // refuses those afterwards.
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (scheme == QLatin1String("s3")) {
        d.kind = DestinationKind::S3;
        s.bucket = url.host();
        // Object keys do not start with the path's slash: "/shots/" becomes "shots/", and a bare
        // bucket address gives "/" and so an empty prefix.
        s.prefix = path.mid(1);
        s.endpoint = option("endpoint");
        s.region = option("region");
        // A key id in the address wins over the one given with the secrets.
        s.keyId = url.userName().isEmpty() ? secrets.keyId : url.userName();
        s.secret = secrets.secret;
        s.acl = option("acl");
        const QString style = option("style");
        if (!style.isEmpty() && style != QLatin1String("path") &&
            style != QLatin1String("virtual")) {
            out.reason = QStringLiteral("style= is path or virtual");
            return out;
        }
        s.pathStyle = style != QLatin1String("virtual");
        d.name = s.bucket;
    } else {
        d.kind = scheme == QLatin1String("sftp") ? DestinationKind::Sftp : DestinationKind::Ftp;
        s.host = url.host();
        s.port = url.port(0);
        s.user = url.userName();
        s.password = secrets.password;
        s.folder = path;
        s.tls = scheme != QLatin1String("ftp");
        s.keyFile = option("key");
        d.name = s.host;
    }
    if (!UsableStorage(d.kind, s, &out.reason))
        return out;
    out.destination = std::move(d);
    return out;
}

} // namespace vimbra::destinations
