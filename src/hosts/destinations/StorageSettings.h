#pragma once
// Destinations that are storage of the user's own rather than an HTTP upload: a folder on a
// server reached over SFTP or FTP(S), or a bucket of an S3-compatible object store. The picture's
// address is the public base address followed by the stored file's name.
#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vimbra::destinations {

enum class DestinationKind {
    Http, // an HTTP upload described by the server (a .sxcu file)
    Sftp,
    Ftp, // FTP, with explicit TLS unless the user turned it off
    S3
};

struct StorageSettings {
    // SFTP and FTP
    QString host;
    int port = 0; // 0: the protocol's own (22, 21)
    QString user;
    QString password; // a secret; for SFTP only when no key is used
    // SFTP: an absolute path, or one under "/~/" for the home folder. FTP: a path from the
    // folder the login starts in. Either way "/" ends it.
    QString folder;
    QString keyFile; // SFTP: the private key; empty: ~/.ssh/id_ed25519, id_ecdsa, id_rsa, agent
    bool tls = true; // FTP: explicit TLS, required
    // FTP(S) and S3: a certificate file the server's certificate is verified against instead of
    // the system's authorities (a server with a certificate authority of its own).
    QString caFile;

    // S3
    QString endpoint; // https://host[:port]
    QString region;
    QString bucket;
    QString prefix; // of every key, e.g. "shots/"
    QString keyId;
    QString secret;        // a secret
    bool pathStyle = true; // endpoint/bucket/key, else bucket.endpoint-host/key
    QString acl;           // x-amz-acl, when not empty

    // All kinds
    QString publicBase;       // the picture's address = publicBase + stored name
    int randomNameLength = 0; // 0: the picture's own name; else this many random characters
};

// The settings that are secrets, each with the key it is kept under. Whoever keeps secrets out of
// the destination's file takes these.
std::vector<std::pair<QLatin1String, QString*>> SecretSettings(StorageSettings& settings);

QString KindName(DestinationKind kind); // "http", "sftp", "ftp", "s3"

// The settings as kept in the destination's file, under "Storage"; read back by
// ReadStorage, which says in reason why it refuses.
QJsonObject StorageObject(const StorageSettings& settings);
std::optional<StorageSettings> ReadStorage(DestinationKind kind, const QJsonObject& o,
                                           QString* reason);
// A kind name as kept ("sftp", ...); nothing for an unknown one.
std::optional<DestinationKind> KindFromName(const QString& name);

// Whether the settings can be used for kind; reason says what is missing.
bool UsableStorage(DestinationKind kind, const StorageSettings& s, QString* reason);

} // namespace vimbra::destinations
