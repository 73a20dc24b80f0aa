#include "app/upload/LeftFiles.h"

#include "app/upload/UploadCycle.h"
#include "platform/Dialogs.h"
#include "platform/TempFiles.h"
#include "storage/PendingJournal.h"

namespace vimbra {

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
        journal.beginHandOver(left.files);
        for (const QString& file : left.files)
            cycle.AddFileToList(file);
        journal.endHandOver();
        cycle.ArmContinueUploadsTimer();
    } else if (answer == Discard) {
        journal.remove(left.files);
        for (const QString& file : left.files)
            if (journal.count(file) == 0 && InTempFolder(file, tempFolder))
                RemoveTempFile(file, tempFolder);
    }
}

} // namespace vimbra
