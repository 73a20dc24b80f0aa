#pragma once
// The pictures waiting for upload, kept in a small file beside the upload log, so that what a
// killed program or an ended session had not sent yet can be offered at the next start. An entry
// is a picture's path; entries keep the order they came in, and a path may be there more than
// once (it was queued more than once). Every change is written whole to a new file that is then
// renamed into place, before the call returns.
#include "storage/AtomicWrite.h"

#include <QString>
#include <QStringList>

namespace vimbra {

class PendingJournal {
public:
    explicit PendingJournal(QString filePath);

    const QString& filePath() const { return filePath_; }

    // Reads what an earlier run left, and removes saves of it that a kill cut short. A missing
    // file is an empty journal. A file that is not a journal (damaged, cut off, too large) is
    // moved aside whole, so nothing in it is lost, and the journal starts empty; the failure
    // tells the user where it went. When even that fails the file stays where it is, and this
    // run writes nothing (it would replace the file).
    FileResult load();

    const QStringList& entries() const { return entries_; }
    int count(const QString& path) const { return int(entries_.count(path)); }

    // Adds one entry per path, at the end, and writes the journal.
    FileResult add(const QStringList& paths);
    // Removes one entry per path (the first of that path; a path it does not hold is passed
    // over) and writes the journal when something went.
    FileResult remove(const QStringList& paths);

    // Entries written ahead for files that are about to be queued (a hand-off that was answered,
    // the command line, what the last run left): between these two calls add() of such a path
    // takes one of them over instead of adding another; endHandOver() removes those not taken
    // (their files were gone or not pictures). Hand-overs may nest; the outermost end removes.
    void beginHandOver(const QStringList& paths);
    FileResult endHandOver();

    // The program ends and lets another one own the file: nothing more is written.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    // The largest journal that is read: far more paths than any queue holds.
    static constexpr qint64 kMaxBytes = qint64{8} * 1024 * 1024;

private:
    FileResult write();

    QString filePath_;
    QStringList entries_;
    QStringList handedOver_; // written ahead, not taken over yet
    int handOverDepth_ = 0;
    bool stopped_ = false;
    QString lastWarning_;
};

// The journal's text for these entries, and the entries of a journal's text (false, with the
// reason, when the text is not a journal).
QByteArray PendingJournalText(const QStringList& entries);
bool ParsePendingJournal(const QByteArray& text, QStringList& entries, QString& error);

} // namespace vimbra
