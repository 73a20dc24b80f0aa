#include "platform/TempFiles.h"

#include "platform/PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool IsPictureName(const QString& name) {
    const QString lower = name.toLower();
    for (const char* ext : {".bmp", ".png", ".jpg", ".jpeg", ".gif"})
        if (lower.endsWith(QLatin1String(ext)) && lower.size() > qsizetype(std::strlen(ext)))
            return true;
    return false;
}

int FlockRetrying(int fd, int operation) {
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// The open folders this process holds, by path; kept open (and locked) until the process ends.
class HeldFolders {
public:
    // The descriptor of the folder, opened on first use; -1 when it cannot be opened.
    int descriptor(const QString& folder) {
        const QString key = ComparableFolder(folder);
        auto it = fds_.find(key);
        if (it == fds_.end()) {
            const int fd = ::open(QFile::encodeName(key).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return -1;
            it = fds_.emplace(key, fd).first;
        }
        return it->second;
    }
    std::mutex mutex;

private:
    std::map<QString, int> fds_;
};

HeldFolders& Held() {
    static HeldFolders* held = new HeldFolders; // the locks last as long as the process
    return *held;
}

bool OursAndRegular(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes the regular files of ours in a preparation folder, then the folder when that left it
// empty. The folder is opened without following a link.
int ClearPreparationFolder(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    struct stat self {};
    if (::fstat(fd, &self) != 0 || self.st_uid != ::geteuid())
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && OursAndRegular(st) &&
            ::unlinkat(fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
    return removed;
}

} // namespace

void HoldTempFolder(const QString& tempFolder) {
    if (tempFolder.isEmpty())
        return;
    HeldFolders& held = Held();
    const std::lock_guard<std::mutex> hold(held.mutex);
    const int fd = held.descriptor(tempFolder);
    if (fd >= 0)
        FlockRetrying(fd, LOCK_SH);
}

int RemoveLeftoverTempFiles(const QString& tempFolder, const QStringList& keep) {
    if (tempFolder.isEmpty())
        return 0;
    // What to keep, by its name in the folder: the file itself or its preparation folder.
    QSet<QString> kept;
    for (const QString& path : keep) {
        if (LiesInFolder(path, tempFolder))
            kept.insert(QFileInfo(path).fileName());
        else if (IsPreparedFile(path, tempFolder))
            kept.insert(QFileInfo(HoldingFolder(path)).fileName());
    }
    HeldFolders& held = Held();
    const std::lock_guard<std::mutex> hold(held.mutex);
    const int fd = held.descriptor(tempFolder);
    if (fd < 0)
        return 0;
    // Only when no other process holds the folder; a lock this process holds is converted.
    if (FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        FlockRetrying(fd, LOCK_SH);
        return 0;
    }
    int removed = 0;
    const int listFd = ::dup(fd);
    if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(listFd >= 0 ? ::fdopendir(listFd) : nullptr,
                                                      ::closedir);
        dir) {
        ::rewinddir(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            const QString name = QFile::decodeName(entry->d_name);
            if (kept.contains(name))
                continue;
            if (IsPreparationFolderName(name)) {
                removed += ClearPreparationFolder(fd, entry->d_name);
                continue;
            }
            struct stat st {};
            if (IsPictureName(name) &&
                ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && OursAndRegular(st) &&
                ::unlinkat(fd, entry->d_name, 0) == 0)
                ++removed;
        }
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    FlockRetrying(fd, LOCK_SH);
    return removed;
}

NewFile CreateNewPrivateFile(const QString& path, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return NewFile::Created;
    }
    if (errno == EEXIST)
        return NewFile::Taken;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return NewFile::Failed;
}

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
