#include "cli/UploadCommand.h"

#include "cli/CommandLine.h"
#include "hosts/CliUpload.h"
#include "hosts/SizeText.h"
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

// The destinations' client speaks HTTP/1.1 and says who it is; everything else as the hosts'.
HttpCliSettings DestinationClientSettings() {
    HttpCliSettings settings = HttpCliSettings::Uploads();
    settings.agent = "VimbraUploader/2.15";
    settings.accept = "*/*";
    settings.http11 = true;
    return settings;
}

} // namespace

int RunUpload(const CommandLine& cl, const PreferenceStore& store, const Paths& paths,
              const destinations::DestinationStore& destinations, QTextStream& out,
              QTextStream& err) {
    UploadArguments args;
    args.files = cl.files;
    std::optional<destinations::Destination> destination;
    if (cl.host == QLatin1String("vimbra")) {
        args.host = 0;
    } else if (cl.host == QLatin1String("korvel")) {
        args.host = 1;
    } else if (!cl.host.isEmpty()) {
        QString why;
        destination = destinations.find(cl.host, &why);
        if (!destination) {
            err << QStringLiteral("vimbra-upload: unknown host \"%1\" (vimbra, korvel or one of "
                                  "the names --destinations lists)")
                       .arg(cl.host)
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
    HttpCli client(DestinationClientSettings());
    if (destination) {
        HttpTimeouts timeouts;
        if (const auto stall = store.intValue(QStringLiteral("Destinations/StallSeconds"));
            stall && *stall > 0)
            timeouts.stall = std::chrono::seconds(*stall);
        client.setTimeouts(timeouts);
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
