// destination_probe: what the window does with a kept destination, for the protocol tests to try
// against their servers.
//   destination_probe delete NAME STORED-PATH   "Delete from host" (DeleteFromDestination)
//   destination_probe cancel NAME FILE          an upload cancelled once its first bytes are
//                                               sent, as the Cancel button does (Abort())
//   destination_probe upload NAME FILE          the file uploaded as it is (no preparation),
//                                               its address printed: for benchmarks
// Exit 0 when it went as asked (deleted; cancelled with the cancel message; sent), 1 when not
// (why on stderr), 2 on bad usage.
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/DestinationUpload.h"
#include "net/HttpCli.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QStringList commands{QStringLiteral("delete"), QStringLiteral("cancel"),
                               QStringLiteral("upload")};
    if (args.size() != 4 || !commands.contains(args[1])) {
        err << "usage: destination_probe delete|cancel|upload NAME PATH" << Qt::endl;
        return 2;
    }
    const vimbra::destinations::DestinationFolder folder(
        vimbra::destinations::DefaultDestinationFolder());
    QString why;
    const auto destination = folder.find(args[2], &why);
    if (!destination) {
        err << "no destination " << args[2] << ' ' << why << Qt::endl;
        return 2;
    }
    vimbra::HttpCli client(vimbra::HttpCliSettings::Uploads());
    if (args[1] == QLatin1String("delete")) {
        const auto outcome =
            vimbra::destinations::DeleteFromDestination(client, *destination, args[3]);
        if (!outcome.deleted)
            err << outcome.error << Qt::endl;
        return outcome.deleted ? 0 : 1;
    }
    const bool cancel = args[1] == QLatin1String("cancel");
    if (cancel)
        client.OnSendData = [&client](std::int64_t) { client.Abort(); };
    const auto outcome = vimbra::destinations::UploadToDestination(client, *destination, args[3]);
    if (!cancel) {
        if (outcome.sent)
            QTextStream(stdout) << outcome.address << Qt::endl;
        else
            err << outcome.error << Qt::endl;
        return outcome.sent ? 0 : 1;
    }
    err << (outcome.sent ? QStringLiteral("sent") : outcome.error) << Qt::endl;
    return !outcome.sent && outcome.error == QLatin1String("The upload was cancelled") ? 0 : 1;
}
