#pragma once
#include "platform/SingleInstance.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace vimbra {

// The single-instance lock: a QLockFile in a private per-user folder. QLockFile takes over a
// lock whose owner process is gone (for instance killed with SIGKILL); a lock whose owner lives,
// even one in the middle of starting or ending, is never removed.
class LockFileInstance final : public SingleInstance {
public:
    // An empty path means there is no safe place for the lock: it is never acquired, so the
    // program runs as an extra instance and leaves the upload log alone.
    explicit LockFileInstance(QString lockPath);
    bool tryAcquire() override;
    void release() override;

    // "VimbraUploader.lock" in the first safe folder of: the per-user runtime folder, a private
    // folder in the system's temporary folder, a private folder in the user's cache folder.
    // Empty when none of them is safe.
    static QString defaultLockPath();
    // "VimbraUploader.lock" in the first of the folders that EnsurePrivateFolder accepts (makes
    // or finds private and ours); empty when there is none.
    static QString lockPathIn(const QStringList& folders);

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace vimbra
