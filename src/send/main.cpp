// vimbra-send: hands pictures to the running Vimbra Uploader, or starts it with them.
#include "platform/linux/LocalHandOffClient.h"
#include "platform/linux/LocalHandOffServer.h"
#include "platform/linux/LockFileInstance.h"
#include "send/SendArgs.h"
#include "send/SendCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTextStream>

#include <csignal>
#include <sys/types.h>

namespace {

// A live process holds the single-instance lock.
bool InstanceAlive() {
    QLockFile lock(vimbra::LockFileInstance::defaultLockPath());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    using vimbra::send::SendArgs;
    const SendArgs args = vimbra::send::ParseSendArgs(app.arguments().mid(1));
    switch (args.mode) {
    case SendArgs::Mode::Help:
        out << vimbra::send::SendUsageText();
        return 0;
    case SendArgs::Mode::Version:
        out << QStringLiteral("vimbra-send " VIMBRA_VERSION) << Qt::endl;
        return 0;
    case SendArgs::Mode::Usage:
        err << QStringLiteral("vimbra-send: ") << args.error << Qt::endl
            << vimbra::send::SendUsageText();
        return 2;
    case SendArgs::Mode::Send:
        break;
    }

    vimbra::LocalHandOffClient client(vimbra::LocalHandOffServer::defaultSocketPath(), 10000);
    vimbra::send::SendSystem system{
        client, InstanceAlive, [](const QStringList& programArgs, QString& error) {
            // The program installed beside this one.
            const QString program = QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("vimbra-uploader"));
            QProcess process;
            process.setProgram(program);
            process.setArguments(programArgs);
            if (process.startDetached())
                return true;
            error = QStringLiteral("%1: %2").arg(program, process.errorString());
            return false;
        }};
    return vimbra::send::RunSend(args, system, err);
}
