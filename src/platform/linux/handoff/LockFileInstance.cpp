#include "platform/linux/handoff/LockFileInstance.h"

#include "platform/linux/desktop/LinuxPaths.h"
#include "platform/linux/handoff/DetachedStart.h"
#include "platform/linux/handoff/StartLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <climits>

#include <unistd.h>

namespace vimbra {

LockFileInstance::LockFileInstance(QString lockPath) {
    if (lockPath.isEmpty())
        return;
    lock_ = std::make_unique<QLockFile>(std::move(lockPath));
    // Age alone never makes a lock stale: only a dead owner does, and QLockFile itself takes
    // such a lock over.
    lock_->setStaleLockTime(0);
}

bool LockFileInstance::tryAcquire() {
    const bool held = lock_ && (lock_->isLocked() || lock_->tryLock(0));
    if (!held && startLock_) {
        // An extra instance takes no files from senders: the next one need not wait for it.
        startLock_->release();
        startLock_.reset();
    }
    return held;
}

void LockFileInstance::release() {
    if (lock_ && lock_->isLocked())
        lock_->unlock();
}

bool LockFileInstance::HolderRuns(const QString& path) {
    if (path.isEmpty())
        return false;
    QLockFile lock(path);
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    // A lock written on another machine (a shared home folder) is never taken over here.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    if (!ProcessRuns(static_cast<pid_t>(pid)))
        return false;
    // The process id may have gone to another program since: the lock names the program that
    // wrote it. A process whose program cannot be read (another user's) is not ours either.
    char target[PATH_MAX];
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(exe.constData(), target, sizeof target);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
        return false;
    QByteArray program(target, n);
    // A program file replaced while it runs (an update) is still the program.
    if (program.endsWith(" (deleted)"))
        program.chop(10);
    return QFileInfo(QFile::decodeName(program)).fileName() == QFileInfo(app).fileName();
}

QString LockFileInstance::lockPathIn(const QStringList& folders) {
    for (const QString& folder : folders)
        if (!folder.isEmpty() && EnsurePrivateFolder(folder))
            return folder + QStringLiteral("/VimbraUploader.lock");
    return {};
}

QString LockFileInstance::defaultLockPath() {
    QStringList folders;
    // Qt answers the runtime folder only when it is ours and private; it is checked again here.
    folders << QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    folders << QDir::tempPath() + QStringLiteral("/vimbra-uploader-") +
                   QString::number(::geteuid());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        folders << cache + QStringLiteral("/vimbra-uploader");
    return lockPathIn(folders);
}

} // namespace vimbra
