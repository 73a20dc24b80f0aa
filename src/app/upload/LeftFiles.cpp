#include "app/upload/LeftFiles.h"

#include "app/upload/UploadCycle.h"
#include "platform/Dialogs.h"
#include "platform/TempFiles.h"
#include "storage/PendingJournal.h"

#include <QFileInfo>

namespace vimbra {

namespace {

// The files that are gone, the first 20 by name.
QString GoneText(const QStringList& gone) {
    constexpr int kNamed = 20;
    QString text = gone.size() == 1
                       ? QStringLiteral("File error: 1 picture is gone and was not queued:")
                       : QStringLiteral("File error: %1 pictures are gone and were not queued:")
                             .arg(gone.size());
    for (const QString& file : gone.mid(0, kNamed))
        text += QLatin1Char('\n') + file;
    if (gone.size() > kNamed)
        text += QStringLiteral("\n... and %1 more").arg(gone.size() - kNamed);
    return text;
}

} // namespace

QString LeftFilesQuestion(int count) {
    if (count == 1)
        return QStringLiteral("1 picture was not uploaded when the program ended.");
    return QStringLiteral("%1 pictures were not uploaded when the program ended.").arg(count);
}

void OfferLeftFiles(const LeftFiles& left, PendingJournal& journal, Dialogs& dialogs,
                    UploadCycle& cycle, const QString& tempFolder) {
    if (!left.readError.isEmpty())
        dialogs.showMessage(left.readError, Dialogs::Kind::Warning);
    if (left.files.isEmpty() || cycle.ending())
        return;
    enum { Upload, Discard };
    const int answer = dialogs.choose(LeftFilesQuestion(int(left.files.size())),
                                      {QStringLiteral("Upload"), QStringLiteral("Discard")});
    if (cycle.ending())
        return;
    if (answer == Upload) {
        // Files gone meanwhile (a temporary folder the system cleared at logout, a file moved)
        // are named in one message rather than one message each.
        QStringList gone;
        journal.beginHandOver(left.files);
        for (const QString& file : left.files) {
            if (QFileInfo::exists(file))
                cycle.AddFileToList(file);
            else
                gone << file;
        }
        journal.endHandOver();
        cycle.ArmContinueUploadsTimer();
        if (!gone.isEmpty())
            dialogs.showMessage(GoneText(gone), Dialogs::Kind::Error);
    } else if (answer == Discard) {
        journal.remove(left.files);
        for (const QString& file : left.files)
            if (journal.count(file) == 0 && InTempFolder(file, tempFolder))
                RemoveTempFile(file, tempFolder);
    }
}

} // namespace vimbra
