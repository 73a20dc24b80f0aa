#pragma once
#include "platform/linux/UniqueFd.h"

#include <QString>

#include <memory>

namespace vimbra {

// Serialises starting the program among senders: a sender that finds no program listening holds
// it while it starts one and until that one listens, so that senders close together end in one
// program. An exclusive lock on a file beside the single-instance lock; it goes with the
// holder's descriptor, also when the holder is killed.
class StartLock {
public:
    // Waits up to `timeoutMs` for the lock at `path`. Null (and why in `error`) when it cannot be
    // had in time or the file cannot be opened.
    static std::unique_ptr<StartLock> Acquire(const QString& path, int timeoutMs, QString& error);

    // "VimbraUploader.start" beside the single-instance lock; empty when that has no place.
    static QString defaultPath();

private:
    explicit StartLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace vimbra
