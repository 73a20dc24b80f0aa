#pragma once
// The queue of pending files and the upload cycle of the main window: files enter FilesList
// through AddFileToList, the one-shot ContinueUploadsTimer takes the head of the list, and
// SetUpload prepares, uploads and finishes one file before it arms the timer for the next.
#include "platform/Dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace vimbra::destinations {
class DestinationStore;
}

namespace vimbra {

struct AppState;
struct HostUploadContext;
class Clipboard;
class HttpCli;
class Paths;
class PendingJournal;
class Preferences;
class ShellOpen;
class UploadCycleWindow;

class UploadCycle final : public QObject {
    Q_OBJECT
public:
    // Idle: nothing to do. Armed: a tick is due. Preparing: SetUpload before the host routine
    // (preview, preparation). Uploading: the host routine runs. Finishing: after it returned.
    // Preparing, Uploading and Finishing count as busy: a tick then does nothing and the
    // running SetUpload arms the timer again when it ends, so nothing queued meanwhile is lost
    // and only one file is handled at a time.
    enum class State { Idle, Armed, Preparing, Uploading, Finishing };
    Q_ENUM(State)

    struct Parts {
        UploadCycleWindow& window;
        AppState& state;         // UploadInProgress, LogSourceName
        HostUploadContext& host; // HttpCli1, LastUploadUrl, the taskbar, the host addresses
        QTimer& ContinueUploadsTimer;
        Dialogs& dialogs;
        Clipboard& clipboard;
        ShellOpen& shell;
        const Paths& paths;
        // ProcessResize(path, DeleteSource, Force = false): the file to send, or empty when the
        // user was told why it cannot be prepared. May throw.
        std::function<QString(const QString& path, bool deleteSource)> prepare;
        // The live preferences; null when there are none (every option unticked).
        std::function<const Preferences*()> preferences;
        // AddLog of the upload log: a row for the address and the uploaded file (with the
        // destination that took it, its deletion address and the stored file's path on storage
        // of the user's, empty for the two hosts), then saved.
        std::function<void(const QString& address, const QString& logSourceName,
                           const QString& destination, const QString& deletion,
                           const QString& storedPath)>
            addLog;
        // The user's destinations, and the client that uploads to them (its progress bound
        // to the window and taskbar as HttpCli1's).
        const destinations::DestinationStore& destinations;
        HttpCli& destinationClient;
    };

    explicit UploadCycle(Parts parts, QObject* parent = nullptr);

    State state() const;
    bool busy() const { return phase_ != State::Idle; }

    // Appends a row for an accepted picture (path and size text); other files are ignored
    // without a word. A file whose size cannot be read is skipped with a message naming it.
    // Does not arm the timer. True when a row was added.
    bool AddFileToList(const QString& path);
    // AddFileToList for each path in order, then arms the timer (a dialog's choice, a drop).
    void QueueFiles(const QStringList& paths);
    // Opens the pending panel when the rule says so (a row added, a selection change).
    void FilesListChange();
    void ArmContinueUploadsTimer();
    // The queue tick.
    void ContinueUploadsTimerTimer();
    // Prepares, uploads and finishes one file, then arms the timer.
    void SetUpload(const QString& path);

    void ButtonCancelClick();
    void MenuItem1Click(); // cancel all uploads
    // The program ends: the pending files are dropped, the running request is aborted, and
    // from now on nothing is started or reported.
    void AbortForExit();
    bool ending() const { return ending_; }
    // Whether "Close app after upload" may end the program when the tick finds the list empty;
    // always when unset. The program holds it back until the first tick has queued the command
    // line and every file handed over has been queued.
    void setEndAllowed(std::function<bool()> allowed) { endAllowed_ = std::move(allowed); }
    // The journal of pictures waiting for upload (the full instance's; none in an extra one).
    // Each file queued is entered before its row is added and leaves it when its turn is over
    // or the user drops it; files still waiting when the program ends stay in it, and so do
    // the copies of ours in the temporary folder that it names.
    void setJournal(PendingJournal* journal) { journal_ = journal; }
    void Clearlist1Click();
    void ButtonSelectFilesClick();
    // Copies the last address; what the status line should say when it will not stay on the
    // clipboard after the program ends, else empty.
    QString CopyLastToClp();
    // Opens the last address in the browser; false when no browser could be started.
    bool VisitLast();
    void ButtonCopyClick();
    void ButtonVisitClick();

    // The file dialog of ButtonSelectFiles: title, filter, several files.
    static Dialogs::FileDialogOptions OpenDialog1();

    // The status line after a host answer that held no web address.
    static QString NoAddressText();

Q_SIGNALS:
    void stateChanged(vimbra::UploadCycle::State state);
    // A host routine has run for `file`: sent (with the picture's address) or not.
    void uploadEnded(bool sent, const QString& address, const QString& file);

private:
    void setPhase(State phase);
    bool optionTicked(const char* control) const;
    bool runHostRoutine(const QString& prepared);
    // The upload to the destination of that name: the address in LastUploadUrl, or a message.
    bool uploadToDestination(const QString& name, const QString& prepared);
    void abortRequests();
    // Empties the pending list; pictures of ours in the temporary folder (captures, pasted
    // pictures) that were waiting in it are removed with their rows, unless the program ends
    // and the journal keeps them.
    void dropPending();
    // A file's turn is over (sent, failed, gone): it leaves the journal, and a copy of ours in
    // the temporary folder goes once no entry names it.
    void finishJournaled(const QString& path);
    // Removes a prepared file, unless it is the journaled file itself.
    void removePrepared(const QString& prepared, const QString& path, const QString& tempFolder);

    Parts p_;
    State phase_ = State::Idle; // Idle or one of the busy states
    bool ending_ = false;
    std::function<bool()> endAllowed_;
    PendingJournal* journal_ = nullptr;
    // The destination that took the file being finished, the deletion address it gave and
    // where storage of the user's keeps it.
    QString sentTo_;
    QString deletion_;
    QString storedPath_;
    // Keeps the network library loaded from the first file of a queue to the tick that finds
    // the queue empty, so it is not unloaded and loaded again between files.
    std::shared_ptr<const void> networkLoaded_;
};

} // namespace vimbra
