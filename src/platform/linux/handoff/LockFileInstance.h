#pragma once
#include "platform/SingleInstance.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace vimbra {

class StartLock;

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
    // The start lock handed down by the sender that started this program: let go as soon as
    // tryAcquire() finds another instance holding the lock (this one will not listen for files).
    void holdStartLock(std::shared_ptr<StartLock> lock) { startLock_ = std::move(lock); }

    // True when the lock file at `path` names a live process of our program, as the lock's own
    // take-over rule sees it: a lock whose process has ended, or whose process id now belongs to
    // another program, is stale (the program takes it over as it starts).
    static bool HolderRuns(const QString& path);

    // "VimbraUploader.lock" in the first safe folder of: the per-user runtime folder, a private
    // folder in the system's temporary folder, a private folder in the user's cache folder.
    // Empty when none of them is safe.
    static QString defaultLockPath();
    // "VimbraUploader.lock" in the first of the folders that EnsurePrivateFolder accepts (makes
    // or finds private and ours); empty when there is none.
    static QString lockPathIn(const QStringList& folders);

private:
    std::unique_ptr<QLockFile> lock_;
    std::shared_ptr<StartLock> startLock_;
};

} // namespace vimbra
