// The pieces of the Linux platform that vimbra-send takes, in an object file of their own so that
// it links none of the window program's.
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/handoff/DetachedStart.h"
#include "platform/linux/handoff/LocalHandOffClient.h"
#include "platform/linux/handoff/LocalHandOffServer.h"
#include "platform/linux/handoff/LockFileInstance.h"
#include "platform/linux/handoff/StartLock.h"

#include <sys/types.h>

namespace vimbra {

LinuxSender::LinuxSender() = default;
LinuxSender::LinuxSender(LinuxSender&&) noexcept = default;
LinuxSender::~LinuxSender() = default;

LinuxSender MakeLinuxSender(int replyTimeoutMs) {
    LinuxSender s;
    s.client = std::make_unique<LocalHandOffClient>(LocalHandOffServer::defaultSocketPath(),
                                                    replyTimeoutMs);
    const QString startLockPath = StartLock::defaultPath();
    // The start lock held now, handed down to the program when one is started.
    auto heldStartLock = std::make_shared<std::weak_ptr<StartLock>>();
    s.instanceAlive = [] {
        return LockFileInstance::HolderRuns(LockFileInstance::defaultLockPath());
    };
    s.holdStartLock = [startLockPath, heldStartLock](QString& error) -> std::shared_ptr<void> {
        std::shared_ptr<StartLock> lock = StartLock::Acquire(startLockPath, 120000, error);
        *heldStartLock = lock;
        return lock;
    };
    s.startProgram = [heldStartLock](const QString& program, const QStringList& args,
                                     QString& error) -> qint64 {
        HandedDown handDown;
        if (const std::shared_ptr<StartLock> lock = heldStartLock->lock())
            handDown = {lock->descriptor(), StartLock::kInheritedVariable};
        return StartDetachedProgram(program, args, error, handDown);
    };
    s.startLockFree = [startLockPath] { return StartLock::IsFree(startLockPath); };
    s.processRuns = [](qint64 pid) { return ProcessRuns(static_cast<pid_t>(pid)); };
    return s;
}

} // namespace vimbra
