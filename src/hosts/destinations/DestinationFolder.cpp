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

std::vector<DestinationFolder::Kept> DestinationFolder::readAll(QStringList* errors) const {
    std::vector<Kept> out;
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
        out.push_back({info.filePath(), std::move(*read.destination)});
    }
    return out;
}

QStringList DestinationFolder::names() const {
    QStringList out;
    for (const Kept& k : readAll(nullptr))
        out << k.destination.name;
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

std::optional<Destination> DestinationFolder::find(const QString& name, QString* error) const {
    QStringList errors;
    for (Kept& k : readAll(&errors))
        if (k.destination.name == name)
            return std::move(k.destination);
    if (error)
        *error = errors.join(QLatin1Char('\n'));
    return std::nullopt;
}

std::optional<QString> DestinationFolder::add(Destination destination, QString* error) {
    destination.name = UniqueName(destination.name, names());
    if (!MakePrivateFolder(folder_, error))
        return std::nullopt;
    if (QFileInfo::exists(QDir(folder_).filePath(SafeFileName(destination.name)))) {
        // Only another name with the same letters and hash could get here.
        if (error)
            *error = QStringLiteral("a file for %1 is there already").arg(destination.name);
        return std::nullopt;
    }
    if (!write(destination, error))
        return std::nullopt;
    return destination.name;
}

bool DestinationFolder::write(const Destination& destination, QString* error) {
    const QString path = QDir(folder_).filePath(SafeFileName(destination.name));
    const FileResult written = WriteFileAtomically(path, StoredDestination(destination));
    if (!written || ::chmod(QFile::encodeName(path).constData(), 0600) != 0) {
        if (written)
            QFile::remove(path);
        if (error)
            *error = written ? QStringLiteral("cannot make %1 private").arg(path) : written.error;
        return false;
    }
    return true;
}

std::optional<QString> DestinationFolder::replace(const QString& name, Destination destination,
                                                  QString* error) {
    std::vector<Kept> all = readAll(nullptr);
    const auto old = std::find_if(all.begin(), all.end(),
                                  [&name](const Kept& k) { return k.destination.name == name; });
    if (old == all.end()) {
        if (error)
            *error = QStringLiteral("there is no destination called %1").arg(name);
        return std::nullopt;
    }
    QStringList others;
    for (const Kept& k : all)
        if (k.destination.name != name)
            others << k.destination.name;
    destination.name = destination.name.trimmed();
    if (const QString refusal = RenameRefusal(name, destination.name, others); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return std::nullopt;
    }
    if (!MakePrivateFolder(folder_, error) || !write(destination, error))
        return std::nullopt;
    // A new name has a file of its own: the old one goes once the new one is in place.
    if (QFileInfo(old->path) != QFileInfo(QDir(folder_).filePath(SafeFileName(destination.name))))
        QFile::remove(old->path);
    return destination.name;
}

bool DestinationFolder::remove(const QString& name, QString* error) {
    bool found = false;
    for (const Kept& k : readAll(nullptr)) {
        if (k.destination.name != name)
            continue;
        found = true;
        if (!QFile::remove(k.path)) {
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(k.path);
            return false;
        }
    }
    if (!found && error)
        *error = QStringLiteral("there is no destination called %1").arg(name);
    return found;
}

} // namespace vimbra::destinations
