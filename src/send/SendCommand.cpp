#include "send/SendCommand.h"

#include "platform/HandOffChannel.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace vimbra::send {

namespace {
bool Connect(SendSystem& system) {
    if (system.client.connectToServer())
        return true;
    // A program that holds the lock but does not listen yet is still starting up.
    const QDeadlineTimer deadline(system.startupWaitMs);
    while (!deadline.hasExpired() && system.instanceAlive && system.instanceAlive()) {
        QThread::msleep(100);
        if (system.client.connectToServer())
            return true;
    }
    return false;
}
} // namespace

int RunSend(const SendArgs& args, SendSystem& system, QTextStream& err) {
    QStringList paths;
    bool skipped = false;
    for (const QString& f : args.files) {
        const QFileInfo info(f);
        if (!info.isFile()) {
            err << QStringLiteral("vimbra-send: no such file: %1 (skipped)").arg(f) << Qt::endl;
            skipped = true;
        } else if (info.absoluteFilePath().contains(QLatin1Char('"'))) {
            // The hand-off text quotes every path; a quote inside one cannot be carried.
            err << QStringLiteral("vimbra-send: cannot hand over a path with a double quote: %1 "
                                  "(skipped)")
                       .arg(f)
                << Qt::endl;
            skipped = true;
        } else {
            paths << info.absoluteFilePath();
        }
    }

    if (!Connect(system)) {
        QString error;
        if (!system.startProgram(args.programArgs, error)) {
            err << QStringLiteral("vimbra-send: cannot start the program: %1").arg(error)
                << Qt::endl;
            return 1;
        }
        return skipped ? 1 : 0;
    }

    QString error;
    if (!paths.isEmpty()) {
        const HandOffRequest text{HandOffKindText, HandOffId,
                                  BuildHandOffText(paths, args.keyword)};
        const std::optional<quint32> reply = system.client.send(text, error);
        if (!reply) {
            err << QStringLiteral("vimbra-send: %1").arg(error) << Qt::endl;
            return 1;
        }
        if (*reply != 1) {
            err << QStringLiteral("vimbra-send: the running program refused the files (answer %1)")
                       .arg(*reply)
                << Qt::endl;
            return 1;
        }
    }
    if (!system.client.send(HandOffRequest{HandOffKindShow, HandOffId, {}}, error)) {
        err << QStringLiteral("vimbra-send: %1").arg(error) << Qt::endl;
        return 1;
    }
    return skipped ? 1 : 0;
}

} // namespace vimbra::send
