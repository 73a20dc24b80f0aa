#pragma once
#include "platform/EndRequests.h"
#include "platform/UniqueFd.h"

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace vimbra {

// SIGTERM, SIGHUP and SIGINT as requests to end, delivered from the event loop: the handler only
// writes a byte into a pipe whose reading end a socket notifier watches, so the ending runs as
// ordinary code of the user-interface thread. The handlers stay until this object goes (a signal
// while the program ends is taken and ignored, never the default action that kills it); then the
// earlier dispositions come back. SIGHUP and SIGINT that the program was started with ignored
// (nohup, a shell's background job) stay ignored. One object per process.
class SignalEndRequests final : public EndRequests {
    Q_OBJECT
public:
    explicit SignalEndRequests(QObject* parent = nullptr);
    ~SignalEndRequests() override;
    SignalEndRequests(const SignalEndRequests&) = delete;
    SignalEndRequests& operator=(const SignalEndRequests&) = delete;

    // False when the pipe or a handler could not be set up (those signals then act as before).
    bool active() const { return active_; }

private:
    void readPipe();

    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
    bool installed_[3] = {};
    bool active_ = false;
    bool requested_ = false;
};

} // namespace vimbra
