#pragma once
#include "platform/linux/desktop/DetachedKeeper.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <string>
#include <vector>

namespace vimbra {

// A program that puts itself in the background once ready (as wl-copy does), started and then
// watched from the event loop: its input is written as it takes it, its end noticed when it comes,
// and finished() tells the outcome; the caller never waits. One that takes longer than its time
// is stopped. Going while the start is under way waits for the rest of that time instead, so that
// what was handed to it is not lost as the program ends.
class SelfDetachingWatch final : public QObject {
    Q_OBJECT
public:
    explicit SelfDetachingWatch(QObject* parent = nullptr);
    ~SelfDetachingWatch() override;

    // False (and why in `error`) where it could not be started at all; else finished() follows.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               std::string input, std::chrono::milliseconds timeout, QString& error);
    bool pending() const { return start_.running(); }

Q_SIGNALS:
    void finished(bool ok, const QString& error);

private:
    void end(bool ok, const std::string& error);

    SelfDetachingStart start_;
    SelfDetachingStart::Clock::time_point deadline_;
    // Children of this; dropped with deleteLater, as one may be the sender of the call.
    QSocketNotifier* input_ = nullptr;
    QSocketNotifier* exited_ = nullptr;
    QTimer timer_;
};

} // namespace vimbra
