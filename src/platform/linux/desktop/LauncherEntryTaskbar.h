#pragma once
#include "platform/TaskbarProgress.h"

#include <QString>

namespace vimbra {

// Taskbar progress through the launcher-entry D-Bus signal (com.canonical.Unity.LauncherEntry),
// which several docks and task managers show. Unavailable without a session bus.
class LauncherEntryTaskbar final : public TaskbarProgress {
public:
    explicit LauncherEntryTaskbar(QString desktopFileName);
    bool available() const override { return available_; }
    void setState(State state) override;
    void setValue(std::uint64_t done, std::uint64_t total) override;

private:
    void send(bool progressVisible, double progress, bool urgent);
    QString appUri_;
    bool available_ = false;
    State state_ = State::None;
    double progress_ = 0.0;
};

} // namespace vimbra
