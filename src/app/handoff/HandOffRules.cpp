#include "app/handoff/HandOffRules.h"

#include "app/handoff/HandOffTarget.h"

namespace vimbra {

namespace {

// Takes the files a hand-off would queue, and nothing else.
class FileCollector final : public HandOffTarget {
public:
    QStringList files;
    void AddFileToList(const QString& path) override { files << path; }
    void ArmContinueUploadsTimer() override {}
    void SelectUploadHost(int) override {}
    void ShowRequest(bool) override {}
    void RunCaptureCommand(CaptureCommand) override {}
};

} // namespace

QStringList CommandLineFiles(const QStringList& args, const FileExistsTest& fileExists) {
    FileCollector collector;
    HandOffCommandLine(args, fileExists, collector);
    return collector.files;
}

QStringList HandOffTextFiles(const QString& text, const FileExistsTest& fileExists) {
    FileCollector collector;
    HandOffMessage(HandOffId, text, fileExists, collector);
    return collector.files;
}

int HostKeywordIndex(const QString& word) {
    if (word == QLatin1String("vimbra"))
        return 0;
    if (word == QLatin1String("korvel"))
        return 1;
    return -1;
}

bool HandOffCommandLine(const QStringList& args, const FileExistsTest& fileExists,
                        HandOffTarget& target) {
    if (args.isEmpty())
        return false;
    const QChar quote(u'"');
    for (QString arg : args) {
        if (arg.startsWith(quote))
            arg.remove(0, 1);
        if (arg.endsWith(quote))
            arg.chop(1);
        if (arg.isEmpty())
            continue;
        if (fileExists(arg))
            target.AddFileToList(arg);
    }
    // The keyword is compared as the argument came, quotes and all.
    if (const int host = HostKeywordIndex(args.last()); host >= 0)
        target.SelectUploadHost(host);
    target.ArmContinueUploadsTimer();
    return true;
}

int HandOffMessage(quint32 id, const QString& text, const FileExistsTest& fileExists,
                   HandOffTarget& target) {
    if (id != HandOffId)
        return 0;
    const QChar quote(u'"');
    QString s = text;
    while (!s.isEmpty()) {
        const qsizetype open = s.indexOf(quote);
        if (open >= 0) {
            s.remove(0, open + 1);
            const qsizetype close = s.indexOf(quote);
            // Without a closing quote the candidate is empty: the path is not queued.
            const QString candidate = close >= 0 ? s.left(close) : QString();
            if (!candidate.isEmpty() && fileExists(candidate))
                target.AddFileToList(candidate);
            // Only one character goes: the text up to the next opening quote is the next
            // candidate (a single space in a well-formed text, which names no file).
            s.remove(0, 1);
        } else {
            if (s.startsWith(u' '))
                s.remove(0, 1);
            if (const int host = HostKeywordIndex(s); host >= 0)
                target.SelectUploadHost(host);
            s.clear();
        }
    }
    target.ArmContinueUploadsTimer();
    return 1;
}

} // namespace vimbra
