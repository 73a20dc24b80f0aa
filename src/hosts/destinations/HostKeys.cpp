#include "hosts/destinations/HostKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace vimbra::destinations {

namespace {

// How a known-hosts line names a host: "host" on port 22, else "[host]:port".
QString EntryName(const QString& host, int port) {
    return port == 22 || port == 0 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

// OpenSSH's patterns: "*" and "?" are wildcards, everything else (the brackets of
// "[host]:port" too) stands for itself.
bool Glob(const QString& pattern, const QString& name) {
    QString re;
    for (const QChar c : pattern)
        re += c == QLatin1Char('*')   ? QStringLiteral(".*")
              : c == QLatin1Char('?') ? QStringLiteral(".")
                                      : QRegularExpression::escape(QString(c));
    return QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption)
        .match(name)
        .hasMatch();
}

// Whether the first field of a line names entry: a hashed name (|1|salt|hash), or patterns
// separated by commas where a "!" in front of a pattern excludes what it matches.
bool NamesHost(const QString& field, const QString& entry) {
    if (field.startsWith(QLatin1String("|1|"))) {
        const QStringList parts = field.split(QLatin1Char('|'));
        if (parts.size() != 4)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
        return QMessageAuthenticationCode::hash(entry.toUtf8(), salt, QCryptographicHash::Sha1) ==
               hash;
    }
    bool named = false;
    for (const QString& pattern : field.split(QLatin1Char(','))) {
        if (pattern.startsWith(QLatin1Char('!'))) {
            if (Glob(pattern.mid(1), entry))
                return false;
        } else if (Glob(pattern, entry)) {
            named = true;
        }
    }
    return named;
}

} // namespace

QString Sha256Fingerprint(const QByteArray& keyBlob) {
    const QByteArray digest = QCryptographicHash::hash(keyBlob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

QByteArray KeyType(const QByteArray& blob) {
    if (blob.size() < 4)
        return {};
    const auto* b = reinterpret_cast<const unsigned char*>(blob.constData());
    const quint32 length =
        (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4))
        return {};
    return blob.mid(4, length);
}

QString DefaultKnownHostsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VimbraUploader/known_hosts");
}

QString UserKnownHostsFile() {
    return QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
}

HostKeyVerdict CheckHostKey(const QStringList& files, const QString& host, int port,
                            const QByteArray& keyBlob) {
    const QString entry = EntryName(host, port);
    const QByteArray type = KeyType(keyBlob);
    bool known = false, changed = false;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
            QString marker;
            if (fields.front().startsWith(QLatin1Char('@')))
                marker = fields.takeFirst();
            if (fields.size() < 3 || !NamesHost(fields[0], entry))
                continue;
            const QByteArray listed = QByteArray::fromBase64(fields[2].toLatin1());
            if (marker == QLatin1String("@revoked")) {
                if (listed == keyBlob)
                    return HostKeyVerdict::Revoked;
                continue;
            }
            if (!marker.isEmpty()) // @cert-authority: certificates are not used here
                continue;
            if (listed == keyBlob)
                known = true;
            else if (KeyType(listed) == type)
                changed = true;
        }
    }
    if (changed)
        return HostKeyVerdict::Changed;
    return known ? HostKeyVerdict::Known : HostKeyVerdict::Unknown;
}

bool KeepHostKey(const QString& path, const QString& host, int port, const QByteArray& keyBlob,
                 QString* error) {
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    QFile file(path);
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        (fresh && ::chmod(QFile::encodeName(path).constData(), 0600) != 0)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    const QByteArray line =
        EntryName(host, port).toUtf8() + ' ' + KeyType(keyBlob) + ' ' + keyBlob.toBase64() + '\n';
    if (file.write(line) != line.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace vimbra::destinations
