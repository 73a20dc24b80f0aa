#include "platform/linux/LinuxPaths.h"
#include "platform/linux/LockFileInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vimbra;

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A folder made by hand with the given mode, or owned by another user (root only).
QString MakeFolder(const QTemporaryDir& dir, const char* name, mode_t mode, bool foreign = false) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(::mkdir(Native(path).constData(), 0700), 0);
    EXPECT_EQ(::chmod(Native(path).constData(), mode), 0);
    if (foreign) {
        EXPECT_EQ(::chown(Native(path).constData(), 65534, 65534), 0);
    }
    return path;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(Native(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, Native(value).constData(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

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

TEST(PrivateFolder, OnlyARealFolderOfOursThatNobodyElseCanWriteIsAccepted) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString target = MakeFolder(dir, "target", 0700);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        QString path;
        bool accepted;
        mode_t modeAfter; // 0: not checked
    };
    std::vector<Case> cases = {
        {"new folder", dir.filePath(QStringLiteral("new")), true, 0700},
        {"our private folder", MakeFolder(dir, "private", 0700), true, 0700},
        {"our folder others may read", MakeFolder(dir, "readable", 0755), true, 0700},
        {"our folder others may write", MakeFolder(dir, "open", 0777), false, 0777},
        {"our folder the group may write", MakeFolder(dir, "group", 0770), false, 0770},
        {"our sticky shared folder", MakeFolder(dir, "sticky", 01777), false, 01777},
        {"a link to our private folder", link, false, 0},
        {"a file", file, false, 0},
    };
    if (root) {
        cases.push_back(
            {"another user's folder", MakeFolder(dir, "theirs", 0700, true), false, 0700});
        cases.push_back({"another user's open folder", MakeFolder(dir, "theirs-open", 0777, true),
                         false, 0777});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EnsurePrivateFolder(c.path), c.accepted);
        if (c.modeAfter != 0) {
            EXPECT_EQ(ModeOf(c.path), c.modeAfter);
        }
    }
}

TEST(SingleInstance, LockGoesToTheFirstSafeFolderAndNowhereWithoutOne) {
    QTemporaryDir dir;
    const QString open = MakeFolder(dir, "open", 0777);
    const QString safe = MakeFolder(dir, "safe", 0700);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(safe, link));
    EXPECT_EQ(LockFileInstance::lockPathIn({QString(), open, link, safe}).toStdString(),
              (safe + QStringLiteral("/VimbraUploader.lock")).toStdString());
    EXPECT_EQ(LockFileInstance::lockPathIn({open, link}).toStdString(), "");

    LockFileInstance nowhere{QString()};
    EXPECT_FALSE(nowhere.tryAcquire());
}

// Another user makes the runtime folder, the runtime folder Qt falls back to and our folder in
// the temporary folder their own; the lock must land in none of them.
TEST(SingleInstance, DefaultLockIsNeverInAnotherUsersFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    QTemporaryDir dir;
    const QString runtime = MakeFolder(dir, "runtime", 0700, true);
    const QString tmp = MakeFolder(dir, "tmp", 0755);
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    for (const QString& theirs :
         {tmp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name),
          tmp + QStringLiteral("/vimbra-uploader-") + QString::number(::geteuid())}) {
        ASSERT_EQ(::mkdir(Native(theirs).constData(), 0777), 0);
        ASSERT_EQ(::chmod(Native(theirs).constData(), 0777), 0);
        ASSERT_EQ(::chown(Native(theirs).constData(), 65534, 65534), 0);
    }
    const QString cache = dir.filePath(QStringLiteral("cache"));

    const ScopedEnv env1("XDG_RUNTIME_DIR", runtime);
    const ScopedEnv env2("TMPDIR", tmp);
    const ScopedEnv env3("XDG_CACHE_HOME", cache);
    const QString path = LockFileInstance::defaultLockPath();
    EXPECT_EQ(path.toStdString(),
              (cache + QStringLiteral("/vimbra-uploader/VimbraUploader.lock")).toStdString());
    LockFileInstance lock(path);
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_EQ(ModeOf(cache + QStringLiteral("/vimbra-uploader")), 0700u);
}

// An instance that is starting has written its lock file but not yet taken the lock on it (and
// one that is ending has let go of the lock before removing the file). The file names a live
// process, so it is not stale and must not be removed.
TEST(SingleInstance, LockFileOfALiveProcessIsNotRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.lock"));
    QByteArray content;
    {
        QLockFile real(path);
        ASSERT_TRUE(real.tryLock(0));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    ASSERT_FALSE(QFile::exists(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    LockFileInstance second(path);
    EXPECT_FALSE(second.tryAcquire());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
}
