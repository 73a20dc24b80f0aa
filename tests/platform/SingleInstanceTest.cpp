#include "platform/linux/LinuxPaths.h"
#include "platform/linux/LockFileInstance.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vimbra;

TEST(SingleInstance, SecondHolderIsRefusedWhileTheFirstLives) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.lock"));
    LockFileInstance first(path);
    LockFileInstance second(path);
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
}

TEST(SingleInstance, LockOfAKilledProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.lock"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LockFileInstance held(path);
        const char ok = held.tryAcquire() ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    LockFileInstance whileAlive(path);
    EXPECT_FALSE(whileAlive.tryAcquire());
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(QFile::exists(path)); // the killed process left its lock behind
    LockFileInstance next(path);
    EXPECT_TRUE(next.tryAcquire());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(PrivateFolder, IsCreatedPrivateAndRefusedWhenItIsALink) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(EnsurePrivateFolder(folder));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_FALSE(EnsurePrivateFolder(link));
}
