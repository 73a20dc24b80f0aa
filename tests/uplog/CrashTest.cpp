// A process rewriting the log is killed with SIGKILL at random moments; afterwards the file must
// always load and hold exactly the rows of one save: the last completed one or the one under way.
#include "uplog/CrashRows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace vimbra;

namespace {

// Reads one progress byte; false at the end of the stream (the writer is gone).
bool readProgress(int fd) {
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

TEST(UploadLogCrash, KilledWriterNeverLeavesATornLog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath(QStringLiteral("SendLog.log")).toLocal8Bit();
    const QByteArray writer = UPLOG_CRASH_WRITER;
    const unsigned seed = 20261215;
    std::mt19937 random(seed);

    ListViewTable previous{UploadLogCaptions(), {}}; // no file yet
    int atLastCompleted = 0, atUnderWay = 0, atPrevious = 0;
    constexpr int kRounds = 250;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const QByteArray roundText = QByteArray::number(round);
        char* argv[] = {const_cast<char*>(writer.constData()), const_cast<char*>(path.constData()),
                        const_cast<char*>(roundText.constData()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, writer.constData(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);

        // Let the writer complete a random number of saves, then a random bit of the next one.
        const int wanted = static_cast<int>(random() % 4);
        int completed = 0;
        while (completed < wanted && readProgress(fds[0]))
            ++completed;
        ASSERT_EQ(completed, wanted) << "writer stopped on its own in round " << round;
        for (unsigned spins = random() % 4000; spins > 0; --spins)
            sched_yield();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        while (readProgress(fds[0])) // saves reported after our last read
            ++completed;
        ::close(fds[0]);

        ListViewTable loaded{UploadLogCaptions(), {}};
        ASSERT_TRUE(LoadListViewXML(loaded, QString::fromLocal8Bit(path))) << "round " << round;
        if (loaded == crashtest::rowsOfSave(round, completed)) {
            ++atUnderWay;
        } else if (completed > 0 && loaded == crashtest::rowsOfSave(round, completed - 1)) {
            ++atLastCompleted;
        } else {
            ASSERT_EQ(completed, 0) << "round " << round << ": not the rows of any one save";
            ASSERT_EQ(loaded, previous) << "round " << round << ": not the rows of any one save";
            ++atPrevious;
        }
        previous = loaded;
    }
    RecordProperty("kills", kRounds);
    std::printf("seed %u, %d kills: last completed save %d, save under way %d, "
                "earlier round's file %d\n",
                seed, kRounds, atLastCompleted, atUnderWay, atPrevious);
    EXPECT_GT(atLastCompleted + atPrevious, 0); // some kills did land inside a save
}

} // namespace
