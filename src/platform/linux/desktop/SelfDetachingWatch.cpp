#include "platform/linux/desktop/SelfDetachingWatch.h"

namespace vimbra {

namespace {

// Stops and drops a notifier whose descriptor is going.
void Drop(QSocketNotifier*& notifier) {
    if (notifier == nullptr)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

SelfDetachingWatch::SelfDetachingWatch(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        std::string error;
        start_.stop("did not finish starting in time", error);
        end(false, error);
    });
}

SelfDetachingWatch::~SelfDetachingWatch() {
    if (!pending())
        return;
    Drop(input_);
    Drop(exited_);
    std::string error;
    start_.finish(deadline_, error);
}

bool SelfDetachingWatch::start(const std::string& program,
                               const std::vector<std::string>& arguments, std::string input,
                               std::chrono::milliseconds timeout, QString& error) {
    std::string failed;
    if (!start_.spawn(program, arguments, std::move(input), failed)) {
        error = QString::fromStdString(failed);
        return false;
    }
    deadline_ = SelfDetachingStart::Clock::now() + timeout;
    timer_.start(timeout);
    exited_ = new QSocketNotifier(start_.exitFd(), QSocketNotifier::Read, this);
    connect(exited_, &QSocketNotifier::activated, this, [this] {
        std::string why;
        const bool ok = start_.reap(why);
        end(ok, why);
    });
    if (start_.inputFd() >= 0) {
        input_ = new QSocketNotifier(start_.inputFd(), QSocketNotifier::Write, this);
        connect(input_, &QSocketNotifier::activated, this, [this] {
            std::string why;
            if (!start_.feed(why))
                return end(false, why);
            if (start_.inputFd() < 0)
                Drop(input_); // all written
        });
    }
    return true;
}

void SelfDetachingWatch::end(bool ok, const std::string& error) {
    timer_.stop();
    Drop(input_);
    Drop(exited_);
    Q_EMIT finished(ok, QString::fromStdString(error));
}

} // namespace vimbra
