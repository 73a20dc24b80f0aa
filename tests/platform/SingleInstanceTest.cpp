#include "platform/linux/desktop/LinuxPaths.h"
#include "platform/linux/handoff/DetachedStart.h"
#include "platform/linux/handoff/LockFileInstance.h"
#include "platform/linux/handoff/StartLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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

namespace {
// A process of another program that lives until the test ends it.
class OtherProgram {
public:
    OtherProgram() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until exec() it is still this program.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(pid_);
        (void)QTest::qWaitFor(
            [&] {
                return QFileInfo(QFile::symLinkTarget(exe)).fileName() == QLatin1String("sleep");
            },
            10000);
    }
    ~OtherProgram() { End(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    pid_t pid() const { return pid_; }
    void End() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
}
} // namespace

// Whether a sender must wait for the instance that holds the lock: only a live process of the
// program the lock names counts, as for the lock's own take-over. A process id that has gone to
// another program since is no holder.
TEST(SingleInstance, TheHolderIsALiveProcessOfTheProgramTheLockNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.lock"));
    OtherProgram other;
    ASSERT_GT(other.pid(), 0);
    OtherProgram ended;
    const pid_t endedPid = ended.pid();
    ended.End();
    const QByteArray self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    struct Case {
        const char* what;
        qint64 pid;
        QByteArray program;
        QByteArray host;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"this process, of the program named", ::getpid(), self, host, true},
        {"a live process of another program", other.pid(), self, host, false},
        {"a live process of the program named", other.pid(), "sleep", host, true},
        {"an ended process", endedPid, self, host, false},
        {"written on another machine", endedPid, self, host + "-elsewhere", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, QByteArray::number(c.pid) + '\n' + c.program + '\n' + c.host + '\n');
        EXPECT_EQ(LockFileInstance::HolderRuns(path), c.runs);
    }
    QFile::remove(path);
    EXPECT_FALSE(LockFileInstance::HolderRuns(path));
    // What a real lock writes names its holder.
    LockFileInstance real(path);
    ASSERT_TRUE(real.tryAcquire());
    EXPECT_TRUE(LockFileInstance::HolderRuns(path));
}

// The start lock a sender hands down to the program it starts stays held when the sender is
// gone, until the program lets it go; the program runs in the root folder and is told which
// descriptor it holds.
TEST(StartLock, HandedDownItOutlivesTheStarterUntilTheProgramLetsGo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.start"));
    const QString record = dir.filePath(QStringLiteral("started"));
    const QString go = dir.filePath(QStringLiteral("go"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    // The program: says what it was given, waits for the word, lets go of the lock, lives on.
    const QString script =
        QStringLiteral("{ echo \"$%1\"; readlink /proc/$$/cwd; } > '%2.part' && mv '%2.part' '%2'\n"
                       "read -r _ < '%3'\nexec 3>&-\nexec sleep 60")
            .arg(QString::fromLatin1(StartLock::kInheritedVariable), record, go);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        QString error;
        const std::unique_ptr<StartLock> lock = StartLock::Acquire(path, 1000, error);
        pid_t program = -1;
        if (lock)
            program =
                StartDetachedProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                                     error, {lock->descriptor(), StartLock::kInheritedVariable});
        (void)!::write(report[1], &program, sizeof program);
        ::_exit(0); // the starter goes, its descriptor with it
    }
    ::close(report[1]);
    pid_t program = -1;
    ASSERT_EQ(::read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    ::close(report[0]);
    ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    QFile started(record);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArray("3\n/\n"));

    EXPECT_FALSE(StartLock::IsFree(path));
    QString error;
    EXPECT_EQ(StartLock::Acquire(path, 100, error), nullptr);
    {
        QFile word(go);
        ASSERT_TRUE(word.open(QIODevice::WriteOnly));
        word.write("go\n");
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return StartLock::IsFree(path); }, 10000));
    EXPECT_NE(StartLock::Acquire(path, 1000, error), nullptr) << error.toStdString();
    ::kill(program, SIGKILL);
}

// A started program takes the start lock the environment names only when the descriptor is the
// lock's file; the variable goes either way, and what it adopts is not handed on.
TEST(StartLock, OnlyTheLocksOwnFileIsAdopted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VimbraUploader.start"));
    QString error;
    std::unique_ptr<StartLock> sender = StartLock::Acquire(path, 1000, error);
    ASSERT_NE(sender, nullptr) << error.toStdString();
    // As exec() hands it over: another descriptor of the same open file, the sender's own gone.
    const int inherited = ::dup(sender->descriptor());
    ASSERT_GE(inherited, 0);
    sender.reset();
    const int other = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(other, 0);

    {
        const ScopedEnv env(StartLock::kInheritedVariable, QString::number(other));
        EXPECT_EQ(StartLock::AdoptInherited(path), nullptr);
        EXPECT_FALSE(qEnvironmentVariableIsSet(StartLock::kInheritedVariable));
    }
    EXPECT_EQ(::fcntl(other, F_GETFD), 0); // left as it was
    ::close(other);

    const ScopedEnv env(StartLock::kInheritedVariable, QString::number(inherited));
    const std::shared_ptr<StartLock> adopted = StartLock::AdoptInherited(path);
    ASSERT_NE(adopted, nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet(StartLock::kInheritedVariable));
    EXPECT_EQ(adopted->descriptor(), inherited);
    EXPECT_EQ(::fcntl(inherited, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_FALSE(StartLock::IsFree(path));
    adopted->release();
    EXPECT_TRUE(StartLock::IsFree(path));
}
