#pragma once
#include "platform/UniqueFd.h"

#include <QString>

#include <memory>

namespace vimbra {

// Serialises starting the program among senders: a sender that finds no program listening holds
// it while it starts one, and the program it starts holds it on until it has tried to listen, so
// that senders close together end in one program, also when the sender that started it is
// killed meanwhile. An exclusive lock on a file beside the single-instance lock; the lock belongs
// to the open file, which the started program shares, and goes when the last holder of it closes
// it or is killed.
class StartLock {
public:
    // The environment variable that tells a started program which of its descriptors is the
    // start lock handed down to it.
    static constexpr const char* kInheritedVariable = "VIMBRA_START_LOCK";

    // Waits up to `timeoutMs` for the lock at `path`. Null (and why in `error`) when it cannot be
    // had in time or the file cannot be opened.
    static std::unique_ptr<StartLock> Acquire(const QString& path, int timeoutMs, QString& error);

    // The start lock handed down by the sender that started this process: the descriptor the
    // environment names, when it is the lock file at `path`. The variable is removed either way
    // (programs this one starts get no such lock); null when there is none.
    static std::shared_ptr<StartLock> AdoptInherited(const QString& path);

    // True when nobody holds the lock at `path` (also when the file does not exist).
    static bool IsFree(const QString& path);

    // "VimbraUploader.start" beside the single-instance lock; empty when that has no place.
    static QString defaultPath();

    // The descriptor that holds the lock, to hand down to a started program; -1 once released.
    int descriptor() const { return fd_.get(); }
    // Closes this holder's descriptor: the lock goes unless a started program shares it.
    void release() { fd_.reset(); }

private:
    explicit StartLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

} // namespace vimbra
