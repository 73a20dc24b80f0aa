#include "platform/linux/desktop/SignalEndRequests.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vimbra {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

// Where the handler writes. A signal handler can reach nothing but process-wide state; this is
// the only such value, set while a SignalEndRequests exists.
std::atomic<int> g_wakeFd{-1};

extern "C" void OnEndSignal(int) {
    const int saved = errno;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a request; nothing is lost by not adding another.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

SignalEndRequests::SignalEndRequests(QObject* parent) : EndRequests(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("vimbra-uploader: no pipe for the end signals: %s", qPrintable(qt_error_string()));
        return;
    }
    readEnd_.reset(fds[0]);
    writeEnd_.reset(fds[1]);
    int expected = -1;
    if (!g_wakeFd.compare_exchange_strong(expected, writeEnd_.get())) {
        qWarning("vimbra-uploader: the end signals are already taken");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalEndRequests::readPipe);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the request is served from the event loop.
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (int i = 0; i < 3; ++i) {
        // A hangup or interrupt that whoever started the program ignores (nohup, a shell's
        // background job) stays ignored; the end of the session (SIGTERM) always counts.
        struct sigaction now {};
        if (kSignals[i] != SIGTERM && ::sigaction(kSignals[i], nullptr, &now) == 0 &&
            now.sa_handler == SIG_IGN)
            continue;
        installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
        active_ = active_ && installed_[i];
    }
}

SignalEndRequests::~SignalEndRequests() {
    for (int i = 0; i < 3; ++i)
        if (installed_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    int mine = writeEnd_.get();
    if (mine >= 0)
        g_wakeFd.compare_exchange_strong(mine, -1);
}

void SignalEndRequests::readPipe() {
    char buffer[64];
    while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
    }
    if (std::exchange(requested_, true))
        return;
    Q_EMIT endRequested();
}

} // namespace vimbra
