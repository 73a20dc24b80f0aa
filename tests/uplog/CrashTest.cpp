// A process rewriting the log is killed with SIGKILL at random moments; afterwards the file must
// always load and hold exactly the rows of one save: the last completed one or the one under way.
#include "uplog/CrashRows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace vimbra;

namespace {

// Reads one progress event of the writer ('b' a save began, 'e' it is complete); 0 at the end
// of the stream (the writer is gone).
char readProgress(int fd) {
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1)
            return c;
        if (n == 0 || errno != EINTR)
            return 0;
    }
}

TEST(UploadLogCrash, KilledWriterNeverLeavesATornLog) {
    // A killed process leaves its data in the page cache, so what this test looks at does not
    // depend on the disk: a memory file system keeps hundreds of flushes from taking minutes.
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/uplog-crash-XXXXXX"));
    QTemporaryDir diskDir;
    const QTemporaryDir& dir = memoryDir.isValid() ? memoryDir : diskDir;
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

        // Wait for a random number of the writer's events (the start or the end of a save), then
        // let it run on for a random few thousand of our own steps before it is killed.
        const int wantedEvents = static_cast<int>(random() % 8);
        int completed = 0;
        for (int e = 0; e < wantedEvents; ++e) {
            const char event = readProgress(fds[0]);
            ASSERT_NE(event, 0) << "writer stopped on its own in round " << round;
            completed += event == 'e';
        }
        volatile unsigned steps = 0;
        for (unsigned spin = random() % 20000; spin > 0; --spin)
            steps = steps + 1;
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        for (char event; (event = readProgress(fds[0])) != 0;) // events we had not read yet
            completed += event == 'e';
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
