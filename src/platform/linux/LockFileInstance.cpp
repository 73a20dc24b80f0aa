#include "platform/linux/LockFileInstance.h"

#include "platform/linux/LinuxPaths.h"

#include <QDir>
#include <QStandardPaths>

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
    if (!lock_)
        return false;
    return lock_->isLocked() || lock_->tryLock(0);
}

void LockFileInstance::release() {
    if (lock_ && lock_->isLocked())
        lock_->unlock();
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
