#include "app/handoff/HandOffRules.h"

#include "app/handoff/HandOffTarget.h"
#include "platform/HostKeyword.h"

namespace vimbra {

namespace {

// Takes the files a hand-off would queue, and nothing else.
class FileCollector final : public HandOffTarget {
public:
    QStringList files;
    void AddFileToList(const QString& path) override { files << path; }
    void ArmContinueUploadsTimer() override {}
    void SelectUploadHost(int) override {}
    bool SelectUploadDestination(const QString&) override { return true; }
    void OfferDestinationFile(const QString&) override {}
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

bool IsDestinationFile(const QString& path) {
    return path.endsWith(QLatin1String(".sxcu"), Qt::CaseInsensitive);
}

namespace {

// The candidates of a hand-off in order, then what its keyword asks: a destination is chosen
// first, and when it is unknown none of the pictures goes anywhere.
void HandOver(const QStringList& candidates, const QString& keyword,
              const FileExistsTest& fileExists, HandOffTarget& target) {
    const std::optional<HostKeyword> host = ParseHostKeyword(keyword);
    if (host && host->host < 0 && !target.SelectUploadDestination(host->destination))
        return;
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty() || !fileExists(candidate))
            continue;
        if (IsDestinationFile(candidate))
            target.OfferDestinationFile(candidate);
        else
            target.AddFileToList(candidate);
    }
    if (host && host->host >= 0)
        target.SelectUploadHost(host->host);
}

} // namespace

int HostKeywordIndex(const QString& word) {
    const std::optional<HostKeyword> host = ParseHostKeyword(word);
    return host ? host->host : -1;
}

bool HandOffCommandLine(const QStringList& args, const FileExistsTest& fileExists,
                        HandOffTarget& target) {
    if (args.isEmpty())
        return false;
    const QChar quote(u'"');
    QStringList candidates;
    for (QString arg : args) {
        if (arg.startsWith(quote))
            arg.remove(0, 1);
        if (arg.endsWith(quote))
            arg.chop(1);
        candidates << arg;
    }
    // The keyword is compared as the argument came, quotes and all.
    HandOver(candidates, args.last(), fileExists, target);
    target.ArmContinueUploadsTimer();
    return true;
}

int HandOffMessage(quint32 id, const QString& text, const FileExistsTest& fileExists,
                   HandOffTarget& target) {
    if (id != HandOffId)
        return 0;
    const QChar quote(u'"');
    QString s = text;
    QStringList candidates;
    QString keyword;
    while (!s.isEmpty()) {
        const qsizetype open = s.indexOf(quote);
        if (open >= 0) {
            s.remove(0, open + 1);
            const qsizetype close = s.indexOf(quote);
            // Without a closing quote the candidate is empty: the path is not queued.
            candidates << (close >= 0 ? s.left(close) : QString());
            // Only one character goes: the text up to the next opening quote is the next
            // candidate (a single space in a well-formed text, which names no file).
            s.remove(0, 1);
        } else {
            if (s.startsWith(u' '))
                s.remove(0, 1);
            keyword = s;
            s.clear();
        }
    }
    HandOver(candidates, keyword, fileExists, target);
    target.ArmContinueUploadsTimer();
    return 1;
}

} // namespace vimbra
