#pragma once
#include <cstdint>

namespace vimbra {

// Progress shown on the program's taskbar (launcher) entry.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    enum class State { None, Indeterminate, Normal, Error };
    // False when the desktop offers no such indicator; every other call then does nothing.
    virtual bool available() const = 0;
    virtual void setState(State state) = 0;
    virtual void setValue(std::uint64_t done, std::uint64_t total) = 0;
};

} // namespace vimbra
