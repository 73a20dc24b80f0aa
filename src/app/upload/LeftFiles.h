#pragma once
// What the last run of the program left in the journal of pictures waiting for upload (it was
// killed, or ended with files in the queue), offered at the first tick.
#include <QString>
#include <QStringList>

namespace vimbra {

class Dialogs;
class PendingJournal;
class UploadCycle;

struct LeftFiles {
    QStringList files; // the journal's entries as it was read at start, in their order
    QString readError; // why the journal could not be read, when it could not
};

// The question's text for `count` pictures.
QString LeftFilesQuestion(int count);

// Tells why the journal could not be read, then asks "Upload" or "Discard" for the files left.
// Upload queues them, before anything queued later, and the queue takes their entries over (a
// file that is gone is named, all in one message, and dropped); Discard removes their entries and
// the copies of ours in the temporary folder that they name, never a file of the user's. Without an
// answer (the program ends meanwhile) everything stays for the next start.
void OfferLeftFiles(const LeftFiles& left, PendingJournal& journal, Dialogs& dialogs,
                    UploadCycle& cycle, const QString& tempFolder);

} // namespace vimbra
