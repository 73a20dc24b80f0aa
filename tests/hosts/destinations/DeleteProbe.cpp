// destination_delete_probe NAME STORED-PATH: removes a stored picture from one of the kept
// destinations through DeleteFromDestination, as the window's "Delete from host" does, so the
// protocol tests can try it against their servers. Exit 0 deleted, 1 not (why on stderr).
#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/DestinationUpload.h"
#include "net/HttpCli.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: destination_delete_probe NAME STORED-PATH" << Qt::endl;
        return 2;
    }
    const vimbra::destinations::DestinationFolder folder(
        vimbra::destinations::DefaultDestinationFolder());
    QString why;
    const auto destination = folder.find(args[1], &why);
    if (!destination) {
        err << "no destination " << args[1] << ' ' << why << Qt::endl;
        return 2;
    }
    vimbra::HttpCli client(vimbra::HttpCliSettings::Uploads());
    const auto outcome = vimbra::destinations::DeleteFromDestination(client, *destination, args[2]);
    if (!outcome.deleted) {
        err << outcome.error << Qt::endl;
        return 1;
    }
    return 0;
}
