/*
 * Saves a file by writing a randomly named neighbour and renaming it over the target, and clears
 * away neighbours that interrupted saves left behind. The order carries the guarantee: content is
 * flushed before the rename, and the folder after it. NewFile owns the neighbour throughout, so an
 * early return closes and deletes it until the rename has succeeded. Both halves share kLetters
 * and kUniqueLength, which must agree for leftovers to be recognised.
 */
#include "storage/AtomicWrite.h"

#include "platform/RunStart.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

namespace {

QString systemError(int error) {
    return qt_error_string(error);
}

// Owns a POSIX file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The new file while it is being written: closed and removed unless it was renamed into place.
class NewFile {
public:
    NewFile(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}
    // Runs after the caller's failure message has been built, so these calls cannot disturb the
    // errno reported there.
    ~NewFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(path_.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }
    // Closes the file; -1 with errno set when the system reports a failure on closing.
    int close() {
        const int result = ::close(fd_);
        // Forgotten even when closing failed: a second close could hit an unrelated file that has
        // since been given the same number.
        fd_ = -1;
        return result;
    }
    void setRenamed() { renamed_ = true; }

private:
    int fd_;
    QByteArray path_;
    bool renamed_ = false;
};

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Changing this length or the letters also changes which leftovers RemoveLeftoverSaves()
// recognises.
constexpr int kUniqueLength = 6;

// Creates a new file "<target>.XXXXXX" beside the target, readable and writable as the umask
// allows; -1 with errno set when that is not possible.
int createBeside(const QByteArray& target, QByteArray& path) {
    // Only a name already taken leads to another try; other errors return at once. The file lies
    // beside the target because rename() cannot cross file systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = target + '.';
        // sizeof counts the closing '\0', so 1 is taken off: 62 characters, with indexes 0 to 61.
        for (int i = 0; i < kUniqueLength; ++i)
            path += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// write() may take only part of the data: if it accepts 4096 of 10000 bytes, the next round starts
// 4096 further on with 5904 left. Empty input succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 does not set errno, so a value is supplied for the caller's message.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// The file a save to `filePath` replaces: a symbolic link is followed.
QString saveTarget(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.isSymLink())
        return filePath;
    // The canonical path follows a whole chain of links, but is empty when the file at its end
    // does not exist; the link's own target is then used. Renaming over the link itself would
    // replace the link.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

DiskFlush DiskFlush::System() {
    return {::fdatasync, ::fsync};
}

FileResult WriteFileAtomically(const QString& filePath, const QByteArray& bytes,
                               const DiskFlush& flush) {
    const QString target = saveTarget(filePath);
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return FileResult::failure(QStringLiteral("%1 is a folder").arg(target));
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    // Renaming needs write permission on the folder, not on the old file, so without this test a
    // read-only file would be replaced.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return FileResult::failure(QStringLiteral("Existing file %1 is not writable").arg(target));

    QByteArray newPath;
    const int fd = createBeside(targetName, newPath);
    if (fd < 0)
        return FileResult::failure(
            QStringLiteral("Cannot create a file beside %1: %2").arg(target, systemError(errno)));
    NewFile file(fd, newPath);
    // The umask has already cut the mode given to open(), so the old one is set explicitly. The
    // mask drops the file-type bits: 0100640 becomes 0640.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        return FileResult::failure(QStringLiteral("Cannot keep the permissions of %1: %2")
                                       .arg(target, systemError(errno)));
    if (!writeAll(fd, bytes))
        return FileResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(target, systemError(errno)));
    // Without this flush before the rename, a power cut could leave the final name on a file whose
    // content never reached the disk.
    if (flush.file(fd) != 0)
        return FileResult::failure(
            QStringLiteral("Cannot flush %1 to the disk: %2").arg(target, systemError(errno)));
    // Some file systems, such as NFS, report a failed write only on closing.
    if (file.close() != 0)
        return FileResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(target, systemError(errno)));
    if (::rename(newPath.constData(), targetName.constData()) != 0)
        return FileResult::failure(
            QStringLiteral("Cannot replace %1: %2").arg(target, systemError(errno)));
    // The content now lives under the target's name, so the destructor must no longer unlink the
    // temporary one.
    file.setRenamed();

    // The rename is on the disk only once the folder is.
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    const FileDescriptor folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // EINVAL from the flush: the file system cannot flush folders at all, there is nothing more
    // to do.
    if (folderFd.get() < 0 || (flush.folder(folderFd.get()) != 0 && errno != EINVAL))
        return FileResult::failure(QStringLiteral("Cannot flush the folder of %1 to the disk: %2")
                                       .arg(target, systemError(errno)));
    return {};
}

int RemoveLeftoverSaves(const QString& filePath) {
    const QFileInfo info(filePath);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = QFile::encodeName(info.fileName()) + '.';
    // closedir() also closes the descriptor that dirfd() returns below, so that one must not be
    // closed separately.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // For "a.txt" the prefix "a.txt." has 6 bytes, so only names of exactly 12 bytes go on to
        // the letter check.
        if (!name.startsWith(prefix) || name.size() != prefix.size() + kUniqueLength)
            continue;
        bool unique = true;
        // strchr() also finds the '\0' that ends kLetters, hence the separate comparison.
        for (qsizetype i = prefix.size(); i < name.size(); ++i)
            unique = unique && std::strchr(kLetters, name[i]) != nullptr && name[i] != '\0';
        // The tests run left to right and unlink comes last, so only files that pass them all are
        // deleted and counted. A link is examined itself, not followed, and fails S_ISREG. The
        // time test spares files this process is still writing.
        struct stat st {};
        if (unique && ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && WrittenBeforeThisRun(st.st_mtim) &&
            ::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace vimbra
