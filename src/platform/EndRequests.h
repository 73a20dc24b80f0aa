#pragma once
#include <QObject>

namespace vimbra {

// Requests from outside the program to end it, which it obeys as it obeys its Exit menu item (on
// Linux the signals that a session's end, a service manager or a terminal send: SIGTERM, SIGHUP,
// SIGINT). Only the first request is reported: the program ends once, and later requests while
// it ends change nothing.
class EndRequests : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EndRequests() override = default;
Q_SIGNALS:
    void endRequested();
};

} // namespace vimbra
