// vimbra-send as a process: against a running full instance's channel, and with none running.
#include "RecordingTarget.h"
#include "app/handoff/HandOffPane.h"
#include "platform/linux/handoff/LocalHandOffServer.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace vimbra;

namespace {

struct SendRun {
    int exitCode = -1;
    QString out, err;
};

class SendProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("my pictures")));
    }

    // The channel of a "running program", where vimbra-send will look for it.
    void listen() {
        server = std::make_unique<LocalHandOffServer>(
            QDir(runtime.path()).filePath(QStringLiteral("VimbraUploader")));
        pane = std::make_unique<HandOffPane>(*server, target);
        QString error;
        ASSERT_TRUE(pane->Listen(error)) << error.toStdString();
        pane->Release();
    }

    QString picture(const QString& relative) {
        const QString p = QDir(work.path()).filePath(relative);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }

    // Runs the sender in `work` while this thread's event loop serves the channel.
    SendRun send(const QStringList& args,
                 const QString& program = QStringLiteral(VIMBRA_SEND_PATH)) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(program, args);
        if (!p.waitForStarted() || !finished.wait(30000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir runtime, work;
    RecordingTarget target;
    std::unique_ptr<LocalHandOffServer> server;
    std::unique_ptr<HandOffPane> pane;
};

} // namespace

TEST_F(SendProcess, HandsAbsolutePathsAndTheKeywordToTheRunningProgram) {
    listen();
    const QString a = picture(QStringLiteral("my pictures/a.jpg"));
    const QString b = picture(QStringLiteral("my pictures/b.png"));
    const SendRun r = send({QStringLiteral("my pictures/a.jpg"), b, QStringLiteral("vimbra")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(target.events, QStringList({QStringLiteral("add ") + a, QStringLiteral("add ") + b,
                                          QStringLiteral("host 0"), QStringLiteral("arm"),
                                          QStringLiteral("show after files")}));
}

TEST_F(SendProcess, WithoutFilesOnlyTheWindowComesToTheFront) {
    listen();
    const SendRun r = send({});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(target.events, QStringList{QStringLiteral("show")});
}

TEST_F(SendProcess, MissingFilesAreNamedAndTheRestIsSent) {
    listen();
    const QString a = picture(QStringLiteral("a.jpg"));
    const SendRun r = send({QStringLiteral("gone.jpg"), QStringLiteral("a.jpg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("gone.jpg"))) << r.err.toStdString();
    EXPECT_EQ(target.events, QStringList({QStringLiteral("add ") + a, QStringLiteral("arm"),
                                          QStringLiteral("show after files")}));
}

TEST_F(SendProcess, ARefusalIsAFailure) {
    listen();
    server->setHandler([](const HandOffRequest&) { return 0u; });
    picture(QStringLiteral("a.jpg"));
    const SendRun r = send({QStringLiteral("a.jpg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("refused"))) << r.err.toStdString();
}

// A keyword alone is handed over too: it chooses the host.
TEST_F(SendProcess, AKeywordAloneChoosesTheHost) {
    listen();
    const SendRun r = send({QStringLiteral("korvel")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(target.events, QStringList({QStringLiteral("host 1"), QStringLiteral("arm"),
                                          QStringLiteral("show after files")}));
}

// A name that exists but whose bytes no text carries is told apart from a missing file.
TEST_F(SendProcess, ANameInAnotherEncodingIsNamedAsSuch) {
    listen();
    const QByteArray name = QFile::encodeName(work.path()) + "/caf\xe9.jpg";
    QFile f(QFile::decodeName(name));
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    // Through a shell, which passes the bytes unchanged.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" \"$(printf '%s/caf\\351.jpg' \"$1\")\""),
             QStringLiteral(VIMBRA_SEND_PATH), work.path()});
    QSignalSpy finished(&p, &QProcess::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("not valid text"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("no such file"))) << err.toStdString();
}

namespace {
// A copy of the sender beside a stand-in program, which runs `script` (sh) with the record
// file's path in $record.
struct StandIn {
    QString sender, record;
};
StandIn MakeStandIn(const QString& folder, const QString& script) {
    const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
    EXPECT_TRUE(QDir().mkpath(bin));
    StandIn s{bin + QStringLiteral("/vimbra-send"),
              QDir(folder).filePath(QStringLiteral("started.txt"))};
    EXPECT_TRUE(QFile::copy(QStringLiteral(VIMBRA_SEND_PATH), s.sender));
    QFile stub(bin + QStringLiteral("/vimbra-uploader"));
    EXPECT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\nrecord='%1'\n%2\n").arg(s.record, script).toUtf8());
    stub.close();
    stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return s;
}
QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// With none running, the program beside the sender is started with the absolute paths and the
// keyword; the sender waits (holding others off) until it listens, so its answer means taken.
// The program holds nothing of the sender: its standard descriptors are /dev/null and other
// inherited descriptors are closed, so `$(vimbra-send ...)` returns while the program runs.
TEST_F(SendProcess, StartsTheProgramBesideItAndWaitsUntilItListens) {
    // A descriptor the caller leaves open (no close-on-exec), which the sender inherits.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const StandIn s = MakeStandIn(
        work.path(),
        QStringLiteral("echo $$ > \"$record.pid\"\nstd=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 "
                       "/proc/$$/fd/2 /proc/$$/cwd)\n{ printf '%s\\n' \"$@\" \"$std\"; [ -e "
                       "/proc/$$/fd/%1 ] && echo leaked; } > \"$record.part\"\n"
                       "mv \"$record.part\" \"$record\"\nexec sleep 30")
            .arg(leaked));
    const QString a = picture(QStringLiteral("my pictures/a.jpg"));

    // The sender's output read to its end, as a script's $(...) does.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("out=$(\"$0\" 'my pictures/a.jpg' korvel 2>&1); "
                            "echo \"status $? $out\""),
             s.sender});
    ::close(leaked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(s.record); }, 20000));
    // Still waiting for the program to listen.
    EXPECT_EQ(p.state(), QProcess::Running);
    listen();
    QSignalSpy finished(&p, &QProcess::finished);
    ASSERT_TRUE(p.state() == QProcess::NotRunning || finished.wait(20000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("status 0 \n"));
    // In the root folder, not the sender's: a drive pictures were sent from can be unmounted.
    EXPECT_EQ(ReadAll(s.record),
              a + QStringLiteral("\nkorvel\n/dev/null\n/dev/null\n/dev/null\n/\n"));
    // The stand-in, still running as the program would.
    const pid_t standIn = ReadAll(s.record + QStringLiteral(".pid")).trimmed().toInt();
    ASSERT_GT(standIn, 0);
    ::kill(standIn, SIGTERM);
}

// A started program that ends before it listens has not taken the files: a failure.
TEST_F(SendProcess, AProgramThatEndsBeforeListeningIsAFailure) {
    const StandIn s = MakeStandIn(work.path(), QStringLiteral("exit 3"));
    picture(QStringLiteral("a.jpg"));
    const SendRun r = send({QStringLiteral("a.jpg")}, s.sender);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ended before it took the files")))
        << r.err.toStdString();
}

// A started program that runs but lets the start lock go without listening (it could not) has
// the files on its command line: they are taken, and the sender says so at once. A capture
// command cannot reach it.
TEST_F(SendProcess, AStartedProgramThatCannotListenHasTakenTheFilesButNoCommand) {
    const StandIn s = MakeStandIn(work.path(), QStringLiteral("echo $$ >> \"$record\"\n"
                                                              "exec 3>&-\nexec sleep 30"));
    picture(QStringLiteral("a.jpg"));
    const SendRun files = send({QStringLiteral("a.jpg")}, s.sender);
    EXPECT_EQ(files.exitCode, 0) << files.err.toStdString();
    EXPECT_TRUE(files.err.contains(QStringLiteral("takes none from other programs")))
        << files.err.toStdString();
    const SendRun command = send({QStringLiteral("--clipboard")}, s.sender);
    EXPECT_EQ(command.exitCode, 1);
    EXPECT_TRUE(command.err.contains(QStringLiteral("takes no capture command")))
        << command.err.toStdString();
    for (const QString& pid : ReadAll(s.record).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ::kill(pid.toInt(), SIGTERM);
}

TEST_F(SendProcess, UsageHelpAndVersion) {
    const SendRun bad = send({QStringLiteral("--bogus")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Usage: vimbra-send")));
    const SendRun help = send({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: vimbra-send")));
    const SendRun version = send({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("vimbra-send 2.15\n"));
}

// A capture command reaches the running program without a show request (the window would be
// the active one, or in the shot); a program that does not know it refuses it.
TEST_F(SendProcess, ACaptureCommandIsHandedOverWithoutBringingTheWindowForward) {
    listen();
    const SendRun r = send({QStringLiteral("--active")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.events.isEmpty(); }, 5000));
    EXPECT_EQ(target.events, QStringList{QStringLiteral("capture active")});

    server->setHandler([](const HandOffRequest&) { return 0u; });
    const SendRun refused = send({QStringLiteral("--area")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("refused the capture command")))
        << refused.err.toStdString();

    const SendRun bad = send({QStringLiteral("--area"), QStringLiteral("korvel")});
    EXPECT_EQ(bad.exitCode, 2);
}

// With none running, the program is started without arguments and the command (or the files to
// edit) follows once it listens.
TEST_F(SendProcess, ACaptureCommandStartsTheProgramAndFollowsOnceItListens) {
    const QString a = picture(QStringLiteral("my pictures/a.png"));
    const struct {
        QStringList args;
        QString event;
    } cases[] = {
        {{QStringLiteral("--clipboard")}, QStringLiteral("capture clipboard")},
        {{QStringLiteral("--edit"), a}, QStringLiteral("edit ") + a},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        pane.reset();
        server.reset();
        target.events.clear();
        const StandIn s = MakeStandIn(
            QDir(work.path()).filePath(QString::number(++round)),
            QStringLiteral("echo $$ > \"$record.pid\"\necho \"args:$#\" > \"$record.part\"\n"
                           "mv \"$record.part\" \"$record\"\nexec sleep 30"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.start(s.sender, c.args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(s.record); }, 20000));
        EXPECT_EQ(p.state(), QProcess::Running); // waiting for it to listen
        listen();
        QSignalSpy finished(&p, &QProcess::finished);
        ASSERT_TRUE(p.state() == QProcess::NotRunning || finished.wait(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(ReadAll(s.record), QStringLiteral("args:0\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !target.events.isEmpty(); }, 5000));
        EXPECT_EQ(target.events, QStringList{c.event});
        const pid_t standIn = ReadAll(s.record + QStringLiteral(".pid")).trimmed().toInt();
        ASSERT_GT(standIn, 0);
        ::kill(standIn, SIGTERM);
    }
}
