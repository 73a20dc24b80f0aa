#include "cli/PrepareCommand.h"

#include "imaging/ProcessResize.h"
#include "platform/Paths.h"
#include "storage/ResizePreferences.h"

#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace vimbra::cli {
namespace {

// Without a window: no status line, messages go to the error stream.
class ConsoleFeedback final : public ResizeFeedback {
public:
    explicit ConsoleFeedback(QTextStream& err) : err_(err) {}
    void setStatus(const QString&) override {}
    void showMessage(const QString& text) override {
        err_ << text << Qt::endl;
        shown_ = true;
    }
    void processPendingEvents() override {}
    bool takeShown() { return std::exchange(shown_, false); }

private:
    QTextStream& err_;
    bool shown_ = false;
};

} // namespace

int RunPrepare(const QStringList& files, bool force, const Preferences& prefs, const Paths& paths,
               QTextStream& out, QTextStream& err) {
    ConsoleFeedback feedback(err);
    PictureResizer resizer([&prefs] { return ReadResizeSettings(prefs); }, paths, feedback);
    int status = 0;
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        const bool deleteSource = InTempFolder(path, paths.GetTempFolder());
        try {
            const QString result = resizer.ProcessResize(path, deleteSource, force);
            if (result.isEmpty()) {
                if (!feedback.takeShown())
                    err << file << QStringLiteral(": cannot be prepared") << Qt::endl;
                status = 1;
                continue;
            }
            out << result << Qt::endl;
        } catch (const std::exception& e) {
            err << QString::fromUtf8(e.what()) << Qt::endl;
            status = 1;
        }
    }
    return status;
}

} // namespace vimbra::cli
