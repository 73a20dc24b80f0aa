#include "platform/linux/handoff/StartLock.h"

#include "platform/linux/handoff/LockFileInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

std::unique_ptr<StartLock> StartLock::Acquire(const QString& path, int timeoutMs, QString& error) {
    if (path.isEmpty()) {
        error = QStringLiteral("no private folder for the start-up lock");
        return nullptr;
    }
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) {
        error = QStringLiteral("cannot open %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // flock() has no time limit of its own; another sender holds it for a program's start-up,
    // a fraction of a second as a rule.
    const QDeadlineTimer deadline(timeoutMs);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = QStringLiteral("cannot lock %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("another vimbra-send has been starting the program for over "
                                   "%1 seconds")
                        .arg(timeoutMs / 1000);
            return nullptr;
        }
        ::usleep(10 * 1000);
    }
    return std::unique_ptr<StartLock>(new StartLock(std::move(fd)));
}

std::shared_ptr<StartLock> StartLock::AdoptInherited(const QString& path) {
    const QByteArray value = qgetenv(kInheritedVariable);
    if (value.isNull())
        return nullptr;
    ::unsetenv(kInheritedVariable);
    bool ok = false;
    const int fd = value.toInt(&ok);
    if (!ok || fd < 0 || path.isEmpty())
        return nullptr;
    // Only the start lock's own file is taken: a descriptor of anything else stays as it is.
    struct stat held {};
    struct stat file {};
    if (::fstat(fd, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &file) != 0 ||
        held.st_dev != file.st_dev || held.st_ino != file.st_ino)
        return nullptr;
    // Not handed down any further.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return nullptr;
    return std::shared_ptr<StartLock>(new StartLock(UniqueFd(fd)));
}

bool StartLock::IsFree(const QString& path) {
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return errno == ENOENT;
    // Taken for a moment and let go as the descriptor closes.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

QString StartLock::defaultPath() {
    const QString lock = LockFileInstance::defaultLockPath();
    if (lock.isEmpty())
        return {};
    return QFileInfo(lock).absolutePath() + QStringLiteral("/VimbraUploader.start");
}

} // namespace vimbra
