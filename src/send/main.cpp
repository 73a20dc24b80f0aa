// vimbra-send: hands pictures to the running Vimbra Uploader, or starts it with them.
#include "hosts/destinations/DestinationFolder.h"
#include "platform/HandOffChannel.h"
#include "platform/linux/LinuxPlatform.h"
#include "send/SendArgs.h"
#include "send/SendCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

namespace {

// The arguments whose bytes do not survive decoding into text (a file name in another
// encoding): no path the program could open is made of them.
QStringList UndecodableArguments(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes)
            out << text;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    using vimbra::send::SendArgs;
    SendArgs args = vimbra::send::ParseSendArgs(app.arguments().mid(1));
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
    args.undecodable = UndecodableArguments(argc, argv);
    // A destination the user does not have takes nothing: no picture goes to a host it was not
    // meant for.
    if (!args.host.isEmpty() && args.host != QLatin1String("vimbra") &&
        args.host != QLatin1String("korvel") &&
        !vimbra::destinations::DestinationFolder(vimbra::destinations::DefaultDestinationFolder())
             .names()
             .contains(args.host)) {
        err << QStringLiteral("vimbra-send: unknown host \"%1\" (vimbra, korvel or one of the "
                              "names vimbra-upload --destinations lists); nothing was handed over")
                   .arg(args.host)
            << Qt::endl;
        return 2;
    }

    vimbra::LinuxSender sender = vimbra::MakeLinuxSender(10000);
    vimbra::send::SendSystem system{*sender.client,
                                    sender.instanceAlive,
                                    sender.holdStartLock,
                                    [&](const QStringList& programArgs, QString& error) -> qint64 {
                                        // The program installed beside this one.
                                        const QString program =
                                            QDir(QCoreApplication::applicationDirPath())
                                                .filePath(QStringLiteral("vimbra-uploader"));
                                        // Started to capture the window in front, its own window
                                        // must not come up in front of it.
                                        if (args.command == vimbra::CaptureCommand::Active)
                                            qputenv(vimbra::kStartBehindVariable, "1");
                                        return sender.startProgram(program, programArgs, error);
                                    },
                                    sender.startLockFree,
                                    sender.processRuns,
                                    [] { QThread::msleep(20); }};
    return vimbra::send::RunSend(args, system, err);
}
