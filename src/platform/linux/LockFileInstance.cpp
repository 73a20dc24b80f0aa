#include "platform/linux/LockFileInstance.h"

#include "platform/linux/LinuxPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vimbra {

LockFileInstance::LockFileInstance(QString lockPath)
    : lock_(std::make_unique<QLockFile>(std::move(lockPath))) {
    // Age alone never makes a lock stale: only a dead owner does.
    lock_->setStaleLockTime(0);
}

bool LockFileInstance::tryAcquire() {
    if (lock_->isLocked())
        return true;
    if (lock_->tryLock(0))
        return true;
    if (lock_->error() == QLockFile::LockFailedError && lock_->removeStaleLockFile())
        return lock_->tryLock(0);
    return false;
}

QString LockFileInstance::defaultLockPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        base =
            QDir::tempPath() + QStringLiteral("/vimbra-uploader-") + QString::number(::geteuid());
        EnsurePrivateFolder(base);
    }
    return base + QStringLiteral("/VimbraUploader.lock");
}

} // namespace vimbra
