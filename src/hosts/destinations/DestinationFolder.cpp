#include "hosts/destinations/DestinationFolder.h"

#include "hosts/destinations/StoredDestination.h"
#include "storage/AtomicWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>

namespace vimbra::destinations {

namespace {

constexpr qint64 kMaxFileBytes = 1024 * 1024;

bool MakePrivateFolder(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    return true;
}

} // namespace

QString DefaultDestinationFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VimbraUploader/destinations");
}

QString SafeFileName(const QString& name) {
    QString stem;
    for (const QChar c : name.left(40)) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        stem += plain ? c : QLatin1Char('_');
    }
    const QByteArray hash =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return stem + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".json");
}

DestinationFolder::DestinationFolder(QString folder) : folder_(std::move(folder)) {}

std::vector<Destination> DestinationFolder::readAll(QStringList* errors) const {
    std::vector<Destination> out;
    const QDir dir(folder_);
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
            if (errors)
                *errors << QStringLiteral("%1: cannot be read").arg(info.fileName());
            continue;
        }
        ImportResult read = ReadStoredDestination(file.read(kMaxFileBytes));
        if (!read.destination) {
            if (errors)
                *errors << QStringLiteral("%1: %2").arg(info.fileName(), read.reason);
            continue;
        }
        out.push_back(std::move(*read.destination));
    }
    return out;
}

QStringList DestinationFolder::names() const {
    QStringList out;
    for (const Destination& d : readAll(nullptr))
        out << d.name;
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

std::optional<Destination> DestinationFolder::find(const QString& name, QString* error) const {
    QStringList errors;
    for (Destination& d : readAll(&errors))
        if (d.name == name)
            return std::move(d);
    if (error)
        *error = errors.join(QLatin1Char('\n'));
    return std::nullopt;
}

std::optional<QString> DestinationFolder::add(Destination destination, QString* error) {
    destination.name = UniqueName(destination.name, names());
    if (!MakePrivateFolder(folder_, error))
        return std::nullopt;
    const QString path = QDir(folder_).filePath(SafeFileName(destination.name));
    if (QFileInfo::exists(path)) {
        // Only another name with the same letters and hash could get here.
        if (error)
            *error = QStringLiteral("%1 is there already").arg(path);
        return std::nullopt;
    }
    const FileResult written = WriteFileAtomically(path, StoredDestination(destination));
    if (!written || ::chmod(QFile::encodeName(path).constData(), 0600) != 0) {
        QFile::remove(path);
        if (error)
            *error = written ? QStringLiteral("cannot make %1 private").arg(path) : written.error;
        return std::nullopt;
    }
    return destination.name;
}

} // namespace vimbra::destinations
