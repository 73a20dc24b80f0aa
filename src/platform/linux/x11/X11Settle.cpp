#include "platform/linux/x11/X11Settle.h"

#include <QEventLoop>
#include <QTimer>

namespace vimbra::x11 {

namespace {

constexpr std::chrono::milliseconds kPollStep{5};
constexpr std::chrono::milliseconds kSampleStep{30};

// Lets the program's own windows repaint meanwhile (they may be what is uncovered or raised);
// the user's input waits.
void Pause(std::chrono::milliseconds step) {
    QEventLoop loop;
    QTimer::singleShot(step, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Pause(kPollStep);
    }
    return true;
}

QImage SettledPicture(std::chrono::milliseconds limit, const std::function<QImage()>& picture) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QImage last = picture();
    while (std::chrono::steady_clock::now() < deadline) {
        Pause(kSampleStep);
        QImage next = picture();
        if (next == last)
            break;
        last = std::move(next);
    }
    return last;
}

} // namespace vimbra::x11
