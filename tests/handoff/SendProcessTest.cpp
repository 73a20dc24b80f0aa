// vimbra-send as a process: against a running full instance's channel, and with none running.
#include "RecordingTarget.h"
#include "app/handoff/HandOffPane.h"
#include "platform/linux/LocalHandOffServer.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
                                          QStringLiteral("show")}));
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
                                          QStringLiteral("show")}));
}

TEST_F(SendProcess, ARefusalIsAFailure) {
    listen();
    server->setHandler([](const HandOffRequest&) { return 0u; });
    picture(QStringLiteral("a.jpg"));
    const SendRun r = send({QStringLiteral("a.jpg")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("refused"))) << r.err.toStdString();
}

TEST_F(SendProcess, StartsTheProgramBesideItWhenNoneRuns) {
    // A copy of the sender beside a stand-in program that writes down its arguments.
    const QString bin = QDir(work.path()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString sender = bin + QStringLiteral("/vimbra-send");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIMBRA_SEND_PATH), sender));
    const QString record = QDir(work.path()).filePath(QStringLiteral("started.txt"));
    QFile stub(bin + QStringLiteral("/vimbra-uploader"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                   .arg(record)
                   .toUtf8());
    stub.close();
    stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    picture(QStringLiteral("my pictures/a.jpg"));
    const SendRun r = send({QStringLiteral("my pictures/a.jpg"), QStringLiteral("korvel")}, sender);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("my pictures/a.jpg\nkorvel\n"));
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
