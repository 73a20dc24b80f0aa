#pragma once

namespace vimbra {

// The one-full-instance rule: the first instance holds a lock until it exits.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Takes the lock. False when another live instance holds it; a lock left behind by a
    // process that no longer runs is taken over.
    virtual bool tryAcquire() = 0;
    // Lets the lock go before the process ends (the program is ending and no longer takes
    // hand-offs), so that the next start is a full instance.
    virtual void release() = 0;
};

} // namespace vimbra
