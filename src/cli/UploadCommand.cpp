#include "cli/UploadCommand.h"

#include "cli/CommandLine.h"
#include "hosts/CliUpload.h"
#include "hosts/SizeText.h"
#include "hosts/destinations/DestinationClient.h"
#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/DestinationUpload.h"
#include "imaging/ProcessResize.h"
#include "net/HttpCli.h"
#include "platform/Paths.h"
#include "platform/PreferenceStore.h"
#include "storage/Preferences.h"
#include "storage/ResizePreferences.h"

#include <QLocale>

#include <exception>
#include <optional>

namespace vimbra::cli {
namespace {

// Without a window: the preparation's messages go to the error stream.
class StderrFeedback final : public ResizeFeedback {
public:
    explicit StderrFeedback(QTextStream& err) : err_(err) {}
    void setStatus(const QString& text) override { err_ << text << Qt::endl; }
    void showMessage(const QString& text) override { err_ << text << Qt::endl; }
    void processPendingEvents() override {}

private:
    QTextStream& err_;
};

} // namespace

int RunUpload(const CommandLine& cl, const PreferenceStore& store, const Paths& paths,
              const destinations::DestinationStore& destinations, QTextStream& out,
              QTextStream& err) {
    UploadArguments args;
    args.files = cl.files;
    std::optional<destinations::Destination> destination;
    // Without --host, the window's choice: a destination chosen there is stored by name.
    const bool chosenInWindow = cl.host.isEmpty();
    const QString host =
        chosenInWindow
            ? store.value(QLatin1String(destinations::kChosenDestinationKey)).value_or(QString())
            : cl.host;
    if (host == QLatin1String("vimbra")) {
        args.host = 0;
    } else if (host == QLatin1String("korvel")) {
        args.host = 1;
    } else if (!host.isEmpty()) {
        QString why;
        destination = destinations.find(host, &why);
        if (!destination && chosenInWindow) {
            err << QStringLiteral("vimbra-upload: the chosen upload destination \"%1\" no longer "
                                  "exists; the Vimbra host takes the pictures")
                       .arg(host)
                << Qt::endl;
            args.host = 0;
        } else if (!destination) {
            err << QStringLiteral("vimbra-upload: unknown host \"%1\" (vimbra, korvel or one of "
                                  "the names --destinations lists)")
                       .arg(host)
                << Qt::endl;
            if (!why.isEmpty())
                err << why << Qt::endl;
            return 2;
        }
    }
    if (cl.direct >= 0)
        args.direct = cl.direct == 1;

    const StoredPreferences prefs(store);
    StderrFeedback feedback(err);
    PictureResizer resizer([&prefs] { return ReadResizeSettings(prefs); }, paths, feedback);
    UploadRun run{store,
                  paths.GetTempFolder(),
                  SizeTextSeparator(QLocale::system()),
                  [&resizer, &err](const QString& path, bool deleteSource) -> QString {
                      try {
                          return resizer.ProcessResize(path, deleteSource, false);
                      } catch (const std::exception& e) {
                          err << QString::fromUtf8(e.what()) << Qt::endl;
                          return {};
                      }
                  },
                  out,
                  err};
    // Declared before the sender that uses it, so it outlives every upload.
    HttpCli client(destinations::DestinationClientSettings());
    if (destination) {
        client.setTimeouts(destinations::DestinationTimeouts(store));
        destinations::StorageContext context;
        context.acceptedHostKey = cl.acceptHostKey;
        run.sendElsewhere = [&client, &destination, &err, context](const QString& path) {
            const destinations::UploadOutcome outcome =
                destinations::UploadToDestination(client, *destination, path, context);
            if (!outcome.sent) {
                err << outcome.error << Qt::endl;
                if (!outcome.unknownHostKey.isEmpty())
                    err << QStringLiteral("If it is the server's key, accept it with "
                                          "--accept-host-key %1")
                               .arg(outcome.unknownHostKey)
                        << Qt::endl;
                return QString();
            }
            if (!outcome.storedPath.isEmpty())
                err << QStringLiteral("Stored as: ") << outcome.storedPath << Qt::endl;
            if (!outcome.deletion.isEmpty())
                err << QStringLiteral("Deletion address: ") << outcome.deletion << Qt::endl;
            return outcome.address;
        };
    }
    return RunUploadCommand(args, run);
}

} // namespace vimbra::cli
