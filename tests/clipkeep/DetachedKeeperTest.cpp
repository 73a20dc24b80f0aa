#include "platform/linux/desktop/DetachedKeeper.h"
#include "platform/ClipboardKeeperProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

class DetachedKeeper : public ::testing::Test {
protected:
    // An executable shell script in the test folder; "$D" in its body names that folder.
    std::string script(const char* name, const QString& body) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nD='" + QFile::encodeName(dir_.path()) + "'\n" + body.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFile::encodeName(path).toStdString();
    }
    QByteArray read(const char* name) const {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits (bounded) for a file the script writes last.
    bool waitForFile(const char* name) const {
        for (int i = 0; i < 500; ++i) {
            if (QFile::exists(dir_.filePath(QString::fromLatin1(name))))
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    QTemporaryDir dir_;
};

} // namespace

// The program gets its arguments and the input, reports, and runs on in a session of its own with
// nothing of ours but the reporting channel: no inherited descriptor, standard error on /dev/null.
TEST_F(DetachedKeeper, ProgramGetsInputAndRunsDetached) {
    // A descriptor of ours that is not close-on-exec.
    const int leaked = dup2(STDERR_FILENO, 50);
    ASSERT_EQ(leaked, 50);
    const std::string program =
        script("keeper", QStringLiteral("printf '[%s]' \"$@\" >\"$D/arguments\"\n"
                                        "cat >\"$D/input\"\n"
                                        "printf 'owned\\n'\n"
                                        "set -- $(cat /proc/$$/stat)\n"
                                        "echo \"$$ $6\" >\"$D/session\"\n"
                                        "readlink /proc/$$/fd/2 >\"$D/stderr\"\n"
                                        "for fd in 0 1 2 50; do [ -e /proc/$$/fd/$fd ] && printf "
                                        "'%s ' $fd; done >\"$D/fds.tmp\"\n"
                                        "mv \"$D/fds.tmp\" \"$D/fds\"\n"));
    std::string error;
    const std::string input = "https://vimbra.localhost/i/\xCE\xA9.png";
    EXPECT_TRUE(vimbra::StartDetachedAndWaitReady(program, {"--display", ":7 x"}, input,
                                                  vimbra::kClipKeeperReady, 10s, error))
        << error;
    close(leaked);
    ASSERT_TRUE(waitForFile("fds"));
    EXPECT_EQ(read("input").toStdString(), input);
    EXPECT_EQ(read("arguments"), "[--display][:7 x]");
    const QList<QByteArray> session = read("session").trimmed().split(' ');
    ASSERT_EQ(session.size(), 2);
    EXPECT_EQ(session[0], session[1]) << "not the leader of a session of its own";
    EXPECT_EQ(read("stderr").trimmed(), "/dev/null");
    EXPECT_EQ(read("fds"), "0 1 2 ") << "descriptor 50 was inherited";
}

TEST_F(DetachedKeeper, FailuresAreReportedAndTheProgramIsGone) {
    struct Case {
        const char* name;
        const char* body;
        const char* error;
        std::chrono::milliseconds timeout; // long enough for the script to write its number
    } cases[] = {
        {"silent", "echo $$ >\"$D/silent.pid\"\nexec sleep 60\n", "in time", 2s},
        {"ends", "echo $$ >\"$D/ends.pid\"\nexit 1\n", "ended without reporting", 10s},
        {"other", "echo $$ >\"$D/other.pid\"\nprintf 'nope!\\n'\nexec sleep 60\n", "unexpected",
         10s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(vimbra::StartDetachedAndWaitReady(script(c.name, QString::fromLatin1(c.body)),
                                                       {}, "x", vimbra::kClipKeeperReady, c.timeout,
                                                       error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        const pid_t pid = read((std::string(c.name) + ".pid").c_str()).trimmed().toInt();
        ASSERT_GT(pid, 0);
        // Stopped and reaped: the number names no process any more.
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    std::string error;
    EXPECT_FALSE(
        vimbra::StartDetachedAndWaitReady(dir_.filePath(QStringLiteral("missing")).toStdString(),
                                          {}, "x", vimbra::kClipKeeperReady, 300ms, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A program that goes into the background by itself (as wl-copy does): its first process takes
// the whole input and ends with status 0 while what it forked runs on; standard output is
// /dev/null, so the forked part holds nothing the starter waits on.
TEST_F(DetachedKeeper, SelfDetachingProgramTakesItsInputAndItsEndIsWaitedFor) {
    const std::string program =
        script("copier", QStringLiteral("printf '[%s]' \"$@\" >\"$D/arguments\"\n"
                                        "cat >\"$D/input\"\n"
                                        "out=$(readlink /proc/$$/fd/1)\n"
                                        "echo \"$out\" >\"$D/stdout\"\n"
                                        "(exec sleep 60) &\n"
                                        "echo $! >\"$D/server.pid\"\n"));
    std::string error;
    const std::string input(300000, 'x'); // more than a socket's buffer
    ASSERT_TRUE(vimbra::StartSelfDetaching(program, {"--type", "text/plain"}, input, 10s, error))
        << error;
    // Ended: everything it wrote was written before.
    EXPECT_EQ(read("input").toStdString(), input);
    EXPECT_EQ(read("arguments"), "[--type][text/plain]");
    EXPECT_EQ(read("stdout").trimmed(), "/dev/null");
    const pid_t server = read("server.pid").trimmed().toInt();
    ASSERT_GT(server, 0);
    EXPECT_EQ(kill(server, SIGKILL), 0) << "the forked part did not run on";
}

TEST_F(DetachedKeeper, SelfDetachingFailuresAreReportedAndTheProgramIsGone) {
    struct Case {
        const char* name;
        const char* body;
        const char* error;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {"fails", "echo $$ >\"$D/fails.pid\"\ncat >/dev/null\nexit 3\n", "ended with status 3",
         10s},
        {"stays", "echo $$ >\"$D/stays.pid\"\ncat >/dev/null\nexec sleep 60\n",
         "did not finish starting in time", 1s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(vimbra::StartSelfDetaching(script(c.name, QString::fromLatin1(c.body)), {},
                                                "x", c.timeout, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        const pid_t pid = read((std::string(c.name) + ".pid").c_str()).trimmed().toInt();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// The keeper refuses empty or oversized text, and arguments it does not know, before it looks for
// a display.
TEST(ClipKeeper, RefusesEmptyOrOversizedTextAndUnknownArguments) {
    const QString keeper =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vimbra-clipkeep"));
    ASSERT_TRUE(QFile::exists(keeper));
    const auto run = [&](const QByteArray& input, const QStringList& arguments = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(keeper, arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000));
        return p.exitCode();
    };
    const auto max = static_cast<qsizetype>(vimbra::kClipKeeperMaxBytes);
    EXPECT_EQ(run(QByteArray()), 2);
    EXPECT_EQ(run(QByteArray(max + 1, 'a')), 2);
    EXPECT_EQ(run(QByteArray(max, 'a')), 1); // accepted; no display to keep it on
    const QString display = QStringLiteral("--display");
    EXPECT_EQ(run("a", {display}), 2);
    EXPECT_EQ(run("a", {display, QString()}), 2);
    EXPECT_EQ(run("a", {QStringLiteral("-x"), QStringLiteral(":0")}), 2);
}
