#pragma once
#include "platform/SingleInstance.h"

#include <QLockFile>
#include <QString>
#include <memory>

namespace vimbra {

// The single-instance lock: a QLockFile in the per-user runtime folder. QLockFile takes over a
// lock whose owner process is gone (for instance killed with SIGKILL).
class LockFileInstance final : public SingleInstance {
public:
    explicit LockFileInstance(QString lockPath);
    bool tryAcquire() override;

    // "VimbraUploader.lock" in the per-user runtime folder.
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace vimbra
