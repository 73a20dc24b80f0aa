// SIGTERM, SIGHUP and SIGINT reach the event loop as one request to end; the process lives on,
// also through later signals, and the earlier dispositions come back when the object goes. A
// hangup or interrupt ignored by whoever started the program stays ignored.
#include "platform/linux/desktop/SignalEndRequests.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

using namespace vimbra;

namespace {

extern "C" void Earlier(int) {}

// The disposition of a signal now.
void (*Disposition(int sig))(int) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalEndRequests, EachEndSignalIsOneRequestFromTheEventLoop) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        ::signal(sig, Earlier);
        {
            SignalEndRequests requests;
            ASSERT_TRUE(requests.active());
            QSignalSpy spy(&requests, &EndRequests::endRequested);
            ASSERT_EQ(::raise(sig), 0);
            EXPECT_EQ(spy.count(), 0); // not from inside the handler
            ASSERT_TRUE(spy.wait(5000));
            // A second signal while the program ends is taken and starts nothing more.
            ASSERT_EQ(::raise(sig), 0);
            ASSERT_EQ(::raise(SIGTERM), 0);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(spy.count(), 1);
        }
        EXPECT_EQ(Disposition(sig), &Earlier);
        ::signal(sig, SIG_DFL);
    }
}

TEST(SignalEndRequests, AHangupOrInterruptIgnoredFromTheStartStaysIgnored) {
    for (const int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        ::signal(sig, SIG_IGN);
        {
            SignalEndRequests requests;
            EXPECT_EQ(Disposition(sig), SIG_IGN);
            QSignalSpy spy(&requests, &EndRequests::endRequested);
            ASSERT_EQ(::raise(sig), 0);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(spy.count(), 0);
        }
        EXPECT_EQ(Disposition(sig), SIG_IGN);
        ::signal(sig, SIG_DFL);
    }
}

} // namespace
