#pragma once
class QString;

namespace vimbra {

// Short messages in the desktop's notification popups. Sending never blocks and never fails
// loudly: without a notification service a message is dropped.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
};

} // namespace vimbra
