/*
 * Converts storage settings to and from the JSON of a destination's file and decides whether they
 * are usable for a given kind. ReadStorage fills in defaults for absent keys and then hands the
 * result to UsableStorage, so settings read from a file meet the same rules as those built from an
 * address by ParseStorageUrl. StorageObject does no checking of its own.
 */
#include "hosts/destinations/StorageSettings.h"

#include <QUrl>

namespace vimbra::destinations {

// The pointers lead into s, so they hold only as long as it does. A secret setting added to this
// list is withheld, detected and restored by Secrets.cpp without further changes there; the labels
// become part of the kept JSON keys, as in "StoragePassword".
std::vector<std::pair<QLatin1String, QString*>> SecretSettings(StorageSettings& s) {
    return {{QLatin1String("Password"), &s.password}, {QLatin1String("Secret"), &s.secret}};
}

QString KindName(DestinationKind kind) {
    switch (kind) {
    case DestinationKind::Sftp:
        return QStringLiteral("sftp");
    case DestinationKind::Ftp:
        return QStringLiteral("ftp");
    case DestinationKind::S3:
        return QStringLiteral("s3");
    case DestinationKind::Http:
        break;
    }
    // Reached for Http, and for a value outside the enumeration, so there is always a name to
    // return.
    return QStringLiteral("http");
}

// Inverts KindName by trying each kind, so the two cannot disagree on spelling. The match is
// case-sensitive: "SFTP" gives nothing. A new kind has to be added to this list as well.
std::optional<DestinationKind> KindFromName(const QString& name) {
    for (const DestinationKind k :
         {DestinationKind::Http, DestinationKind::Sftp, DestinationKind::Ftp, DestinationKind::S3})
        if (KindName(k) == name)
            return k;
    return std::nullopt;
}

QJsonObject StorageObject(const StorageSettings& s) {
    QJsonObject o;
    // Empty texts are left out; ReadStorage turns an absent key back into an empty string, so
    // nothing is lost.
    const auto text = [&o](const char* key, const QString& value) {
        if (!value.isEmpty())
            o.insert(QLatin1String(key), value);
    };
    text("Host", s.host);
    if (s.port != 0)
        o.insert(QLatin1String("Port"), s.port);
    text("User", s.user);
    text("Password", s.password);
    text("Folder", s.folder);
    text("KeyFile", s.keyFile);
    // Written even when false, since ReadStorage takes an absent Tls as true; the same goes for
    // PathStyle.
    o.insert(QLatin1String("Tls"), s.tls);
    text("CaFile", s.caFile);
    text("Endpoint", s.endpoint);
    text("Region", s.region);
    text("Bucket", s.bucket);
    text("Prefix", s.prefix);
    text("KeyId", s.keyId);
    text("Secret", s.secret);
    o.insert(QLatin1String("PathStyle"), s.pathStyle);
    text("Acl", s.acl);
    text("PublicBase", s.publicBase);
    o.insert(QLatin1String("RandomNameLength"), s.randomNameLength);
    return o;
}

std::optional<StorageSettings> ReadStorage(DestinationKind kind, const QJsonObject& o,
                                           QString* reason) {
    StorageSettings s;
    const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
    s.host = text("Host");
    // An absent port, or one that is not a whole number, becomes 0, which stands for the
    // protocol's own port.
    s.port = o.value(QLatin1String("Port")).toInt(0);
    s.user = text("User");
    s.password = text("Password");
    s.folder = text("Folder");
    s.keyFile = text("KeyFile");
    s.tls = o.value(QLatin1String("Tls")).toBool(true);
    s.caFile = text("CaFile");
    s.endpoint = text("Endpoint");
    s.region = text("Region");
    s.bucket = text("Bucket");
    s.prefix = text("Prefix");
    s.keyId = text("KeyId");
    s.secret = text("Secret");
    s.pathStyle = o.value(QLatin1String("PathStyle")).toBool(true);
    s.acl = text("Acl");
    s.publicBase = text("PublicBase");
    s.randomNameLength = o.value(QLatin1String("RandomNameLength")).toInt(0);
    if (!UsableStorage(kind, s, reason))
        return std::nullopt;
    return s;
}

// Stops at the first rule broken, so reason names one problem at a time. The public address, port,
// name length and control characters are checked for every kind, the rest by kind.
bool UsableStorage(DestinationKind kind, const StorageSettings& s, QString* reason) {
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QUrl base(s.publicBase);
    if (!base.isValid() ||
        (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")) ||
        base.host().isEmpty())
        return fail(QStringLiteral("the public address is not an http or https address"));
    // 0 passes, as it means the default port.
    if (s.port < 0 || s.port > 65535)
        return fail(QStringLiteral("the port is not a port number"));
    // 0 passes here too and means the picture keeps its own name; 1 to 64 ask for a random one.
    if (s.randomNameLength < 0 || s.randomNameLength > 64)
        return fail(QStringLiteral("random names are from 1 to 64 characters long"));
    switch (kind) {
    case DestinationKind::Sftp:
    case DestinationKind::Ftp:
        if (s.host.isEmpty())
            return fail(QStringLiteral("no server is named"));
        if (s.user.isEmpty())
            return fail(QStringLiteral("no user is named"));
        // A lone "/" meets both conditions. The closing slash lets a file name be appended
        // directly.
        if (!s.folder.startsWith(QLatin1Char('/')) || !s.folder.endsWith(QLatin1Char('/')))
            return fail(QStringLiteral("the folder must start and end with \"/\""));
        break;
    case DestinationKind::S3: {
        const QUrl endpoint(s.endpoint);
        if (!endpoint.isValid() ||
            (endpoint.scheme() != QLatin1String("http") &&
             endpoint.scheme() != QLatin1String("https")) ||
            endpoint.host().isEmpty())
            return fail(QStringLiteral("the endpoint is not an http or https address"));
        if (s.bucket.isEmpty() || s.region.isEmpty())
            return fail(QStringLiteral("a bucket and its region are needed"));
        if (s.keyId.isEmpty())
            return fail(QStringLiteral("no access key id is given"));
        break;
    }
    case DestinationKind::Http:
        break;
    }
    // Values that end up in a command to the server or in a header stay on one line.
    for (const QString* v : {&s.host, &s.user, &s.folder, &s.prefix, &s.acl, &s.region})
        for (const QChar c : *v)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return fail(QStringLiteral("a setting holds a control character"));
    return true;
}

} // namespace vimbra::destinations
