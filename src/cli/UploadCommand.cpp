#include "cli/UploadCommand.h"

#include "cli/CommandLine.h"
#include "hosts/CliUpload.h"
#include "hosts/SizeText.h"
#include "imaging/ProcessResize.h"
#include "platform/Paths.h"
#include "storage/Preferences.h"
#include "storage/ResizePreferences.h"

#include <QLocale>

#include <exception>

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
              QTextStream& out, QTextStream& err) {
    UploadArguments args;
    args.files = cl.files;
    if (cl.host == QLatin1String("vimbra"))
        args.host = 0;
    else if (cl.host == QLatin1String("korvel"))
        args.host = 1;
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
    return RunUploadCommand(args, run);
}

} // namespace vimbra::cli
