#include "platform/TempFiles.h"

#include "platform/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace vimbra {
namespace {

const QLatin1String kPreparationPrefix("prepared-");
constexpr int kRandomChars = 6; // what mkdtemp puts in place of the X's

QString Absolute(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + kFolderSeparator + path;
}

// The folder in a form that compares as text: absolute, symbolic links, `.` and `..` resolved as
// the system resolves them when the folder exists (else `.` and `..` as text), with a trailing
// separator.
QString ComparableFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return EnsureTrailingBackslash(canonical.isEmpty() ? QDir::cleanPath(Absolute(folder))
                                                       : canonical);
}

// The folder that directly holds the file, as written in its path.
QString HoldingFolder(const QString& filePath) {
    const QString absolute = Absolute(filePath);
    const qsizetype slash = absolute.lastIndexOf(kFolderSeparator);
    return slash <= 0 ? QString(kFolderSeparator) : absolute.left(slash);
}

bool IsPreparationFolderName(const QString& name) {
    if (name.size() != kPreparationPrefix.size() + kRandomChars ||
        !name.startsWith(kPreparationPrefix))
        return false;
    for (qsizetype i = kPreparationPrefix.size(); i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

} // namespace

bool LiesInFolder(const QString& filePath, const QString& folder) {
    if (filePath.isEmpty() || folder.isEmpty())
        return false;
    return ComparableFolder(HoldingFolder(filePath)) == ComparableFolder(folder);
}

bool IsPreparedFile(const QString& filePath, const QString& tempFolder) {
    if (filePath.isEmpty() || tempFolder.isEmpty())
        return false;
    const QString holder = ComparableFolder(HoldingFolder(filePath));
    const QString holderPath = holder.left(holder.size() - 1);
    return IsPreparationFolderName(QFileInfo(holderPath).fileName()) &&
           LiesInFolder(holderPath, tempFolder);
}

bool InTempFolder(const QString& filePath, const QString& tempFolder) {
    return LiesInFolder(filePath, tempFolder) || IsPreparedFile(filePath, tempFolder);
}

QString MakePreparationFolder(const QString& tempFolder) {
    if (tempFolder.isEmpty())
        return {};
    QByteArray pattern = QFile::encodeName(EnsureTrailingBackslash(tempFolder) +
                                           kPreparationPrefix + QString(kRandomChars, u'X'));
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return EnsureTrailingBackslash(QFile::decodeName(pattern));
}

bool RemoveTempFile(const QString& filePath, const QString& tempFolder) {
    if (!InTempFolder(filePath, tempFolder))
        return false;
    const bool prepared = IsPreparedFile(filePath, tempFolder);
    const bool removed = QFile::remove(filePath);
    if (prepared)
        RemovePreparationFolder(HoldingFolder(filePath));
    return removed;
}

void RemovePreparationFolder(const QString& folder) {
    if (!folder.isEmpty())
        QDir().rmdir(folder);
}

} // namespace vimbra
