#include "app/upload/UploadCycle.h"

#include "app/AppState.h"
#include "app/log/CopyNote.h"
#include "app/upload/HostKeyQuestion.h"
#include "app/upload/PendingPanelRule.h"
#include "app/upload/UploadCycleWindow.h"
#include "hosts/HostWindow.h"
#include "hosts/SizeText.h"
#include "hosts/UploadHosts.h"
#include "hosts/UploadProgress.h"
#include "hosts/WebAddress.h"
#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/DestinationUpload.h"
#include "imaging/FileSize.h"
#include "net/HttpCli.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/TempFiles.h"
#include "storage/PendingJournal.h"
#include "storage/Preferences.h"

#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace vimbra {

namespace {
QString ErrorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}
} // namespace

UploadCycle::UploadCycle(Parts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {}

UploadCycle::State UploadCycle::state() const {
    if (phase_ != State::Idle)
        return phase_;
    return p_.ContinueUploadsTimer.isActive() ? State::Armed : State::Idle;
}

void UploadCycle::setPhase(State phase) {
    phase_ = phase;
    Q_EMIT stateChanged(state());
}

bool UploadCycle::optionTicked(const char* control) const {
    const Preferences* prefs = p_.preferences ? p_.preferences() : nullptr;
    return prefs != nullptr && prefs->isChecked(QLatin1String(control));
}

Dialogs::FileDialogOptions UploadCycle::OpenDialog1() {
    Dialogs::FileDialogOptions o;
    o.title = QStringLiteral("Select files to upload");
    o.filter =
        QStringLiteral("Pictures (jpg,png,bmp,gif) (*.jpg *.png *.bmp *.gif);;All Files (*)");
    return o;
}

QString UploadCycle::NoAddressText() {
    return QStringLiteral("No picture address in the host's answer.");
}

bool UploadCycle::AddFileToList(const QString& path) {
    if (!IsAcceptedUploadFile(path))
        return false;
    // Measured before the row is added: a file that cannot be read is skipped on its own and
    // the rest of its batch still goes into the list.
    std::int64_t size = 0;
    try {
        size = FileSizeOf(path);
    } catch (const std::exception& e) {
        p_.dialogs.showMessage(
            QStringLiteral("File error: %1\nThe file was not queued.").arg(ErrorText(e)),
            Dialogs::Kind::Error);
        return false;
    }
    // Kept before it is shown as queued.
    if (journal_ != nullptr)
        journal_->add({path});
    p_.window.appendPending(path);
    p_.window.setPendingSize(p_.window.pendingCount() - 1,
                             SizeText(static_cast<std::uint64_t>(size), p_.host.decimalSeparator));
    FilesListChange();
    return true;
}

void UploadCycle::QueueFiles(const QStringList& paths) {
    for (const QString& path : paths)
        AddFileToList(path);
    ArmContinueUploadsTimer();
}

void UploadCycle::FilesListChange() {
    if (PendingPanelWidens(p_.window.pendingPanelShown(), p_.window.pendingCount(), busy()))
        p_.window.setPendingPanelShown(true);
}

void UploadCycle::ArmContinueUploadsTimer() {
    const State before = state();
    p_.ContinueUploadsTimer.start();
    if (before != state())
        Q_EMIT stateChanged(state());
}

void UploadCycle::ContinueUploadsTimerTimer() {
    p_.ContinueUploadsTimer.stop();
    if (ending_)
        return;
    // While a file is being handled (also while its preparation or a message box lets events
    // through) the tick does nothing; the running SetUpload arms the timer when it ends.
    if (busy() || p_.state.UploadInProgress)
        return;
    if (p_.window.pendingCount() > 0) {
        if (!networkLoaded_)
            networkLoaded_ = HttpCli::KeepOpen();
        const QString path = p_.window.pendingPath(0);
        p_.window.removePending(0);
        if (PendingPanelNarrows(p_.window.pendingPanelShown(), p_.window.pendingCount(),
                                p_.window.logPanelShown()))
            p_.window.setPendingPanelShown(false);
        SetUpload(path);
        return;
    }
    networkLoaded_.reset();
    Q_EMIT stateChanged(state());
    if (optionTicked("OptCloseApp") && (!endAllowed_ || endAllowed_()))
        p_.window.endProgram();
}

void UploadCycle::SetUpload(const QString& path) {
    // However SetUpload ends (missing file, failed preparation, an error thrown, or done) the
    // file is finished and the tick is armed for the next one.
    // A file cut off by the program's end stays in the journal for the next start.
    struct Done {
        UploadCycle& cycle;
        const QString& path;
        ~Done() {
            cycle.p_.state.UploadInProgress = false;
            cycle.p_.window.setCancelEnabled(false);
            if (!cycle.ending_)
                cycle.finishJournaled(path);
            if (!cycle.ending_)
                cycle.p_.ContinueUploadsTimer.start();
            cycle.setPhase(State::Idle);
        }
    } done{*this, path};
    setPhase(State::Preparing);

    // 1. The file must still be there.
    if (!QFileInfo(path).isFile()) {
        p_.dialogs.showMessage(QStringLiteral("File error: ") + path, Dialogs::Kind::Error);
        return;
    }
    const QString tempFolder = p_.paths.GetTempFolder();
    QString prepared;
    try {
        // 2. Preview. 3. Is it a file of our temporary folder? 4. Prepare it.
        p_.window.previewPicture(path);
        // A journaled copy of ours stays until its turn is over, whatever the preparation made.
        prepared = p_.prepare(path, journal_ == nullptr && InTempFolder(path, tempFolder));
    } catch (const std::exception& e) {
        p_.dialogs.showMessage(ErrorText(e), Dialogs::Kind::Error);
        return;
    }
    // 5.
    if (prepared.isEmpty()) {
        p_.dialogs.showMessage(QStringLiteral("Resize error: ") + path, Dialogs::Kind::Error);
        return;
    }
    // 6.
    if (QFileInfo::exists(prepared))
        p_.state.LogSourceName = prepared;

    // The program may have been told to end while the picture was prepared.
    if (ending_) {
        removePrepared(prepared, path, tempFolder);
        return;
    }
    // 7.-8.
    sentTo_.clear();
    deletion_.clear();
    storedPath_.clear();
    setPhase(State::Uploading);
    p_.state.UploadInProgress = true;
    p_.window.setCancelEnabled(true);
    bool sent = runHostRoutine(prepared);

    // 9.
    setPhase(State::Finishing);
    p_.window.setCancelEnabled(false);
    p_.state.UploadInProgress = false;

    // 10. Whatever is not a web address is no address.
    HostWindow& w = p_.host.window;
    const QString url = w.lastUploadUrl();
    if (url.size() >= 4 && url.left(4).toLower() != QLatin1String("http"))
        w.setLastUploadUrl(QString());

    // 11.-12.
    removePrepared(prepared, path, tempFolder);
    p_.host.taskbar.ClearTaskbarProgress();

    // 13. An answer that held no web address is no success: nothing is logged, copied or
    // opened, and the user is told.
    if (sent && !IsWebAddress(w.lastUploadUrl())) {
        sent = false;
        p_.window.setStatusLine(NoAddressText());
    }
    if (sent) {
        p_.window.enableLastResultButtons();
        p_.window.setStatusLine(QStringLiteral("Picture sent!"));
        if (optionTicked("OptEnableLogging") && p_.addLog)
            p_.addLog(w.lastUploadUrl(), p_.state.LogSourceName, sentTo_, deletion_, storedPath_);
        QString notes;
        if (optionTicked("OptCopyToClipboard"))
            notes = CopyLastToClp();
        if (optionTicked("OptLaunchInBrowser") && !VisitLast())
            notes +=
                (notes.isEmpty() ? QString() : QStringLiteral(" ")) + ShellOpen::noBrowserText();
        if (!notes.isEmpty())
            p_.window.setStatusLine(QStringLiteral("Picture sent! ") + notes);
    }
    if (!ending_)
        Q_EMIT uploadEnded(sent, sent ? w.lastUploadUrl() : QString(), path);
    // 14. (Done)
}

bool UploadCycle::runHostRoutine(const QString& prepared) {
    if (const QString destination = p_.window.uploadDestination(); !destination.isEmpty())
        return uploadToDestination(destination, prepared);
    try {
        switch (p_.window.uploadHost()) {
        case 0:
            return UploadToVimbra(p_.host, prepared);
        case 1:
            return UploadToKorvel(p_.host, prepared);
        default:
            return false;
        }
    } catch (const std::exception& e) { // FileError: the picture cannot be read
        p_.dialogs.showMessage(ErrorText(e), Dialogs::Kind::Error);
    }
    return false;
}

bool UploadCycle::uploadToDestination(const QString& name, const QString& prepared) {
    HostWindow& w = p_.host.window;
    QString why;
    const std::optional<destinations::Destination> destination = p_.destinations.find(name, &why);
    if (!destination) {
        p_.dialogs.showMessage(
            QStringLiteral("The upload destination \"%1\" cannot be used: %2")
                .arg(name, why.isEmpty() ? QStringLiteral("it no longer exists") : why),
            Dialogs::Kind::Error);
        return false;
    }
    // As the hosts' sending step: the status text, the bar from zero, the taskbar cleared.
    std::int64_t size = 0;
    try {
        size = FileSizeOf(prepared);
    } catch (const std::exception&) {
        // Said by the upload, which cannot open it either.
    }
    w.setStatusText(QStringLiteral("Sending picture... ") +
                    SizeText(static_cast<std::uint64_t>(size), p_.host.decimalSeparator) +
                    QStringLiteral(" - ") + QFileInfo(prepared).fileName());
    w.setProgressMaximum(size);
    w.setProgressPosition(0);
    if (p_.host.taskbar.available())
        p_.host.taskbar.ClearTaskbarProgress();

    // An SFTP server not known yet is asked about once; accepted, the picture goes again,
    // unless the program was told to end while the question was open.
    const destinations::UploadOutcome outcome = UploadAskingForHostKey(
        [&](const destinations::StorageContext& context) {
            if (ending_) {
                destinations::UploadOutcome ended;
                ended.error = QStringLiteral("The upload was cancelled");
                return ended;
            }
            return destinations::UploadToDestination(p_.destinationClient, *destination, prepared,
                                                     context);
        },
        {}, HostKeyServer(destination->storage), p_.dialogs);
    if (!outcome.sent) {
        p_.host.taskbar.SetTaskbarProgress(100, 100);
        p_.host.taskbar.SetTaskbarProgressState(4);
        // Also when cancelled, as the hosts' routines say their failure then.
        p_.dialogs.showMessage(outcome.error, Dialogs::Kind::Error);
        return false;
    }
    w.setLastUploadUrl(outcome.address);
    sentTo_ = destination->name;
    deletion_ = outcome.deletion;
    storedPath_ = outcome.storedPath;
    return true;
}

void UploadCycle::abortRequests() {
    p_.host.HttpCli1.Abort();
    p_.destinationClient.Abort();
}

void UploadCycle::ButtonCancelClick() {
    p_.window.setStatusLine(QStringLiteral("Aborted..."));
    abortRequests();
}

void UploadCycle::removePrepared(const QString& prepared, const QString& path,
                                 const QString& tempFolder) {
    if (journal_ != nullptr && QFileInfo(prepared) == QFileInfo(path))
        return;
    RemoveTempFile(prepared, tempFolder);
}

void UploadCycle::finishJournaled(const QString& path) {
    if (journal_ == nullptr)
        return;
    journal_->remove({path});
    const QString tempFolder = p_.paths.GetTempFolder();
    if (journal_->count(path) == 0 && InTempFolder(path, tempFolder))
        RemoveTempFile(path, tempFolder);
}

void UploadCycle::dropPending() {
    QStringList paths;
    for (int row = 0; row < p_.window.pendingCount(); ++row)
        paths << p_.window.pendingPath(row);
    p_.window.clearPending();
    if (journal_ != nullptr && ending_)
        return; // kept for the next start, with the copies the journal names
    if (journal_ != nullptr)
        journal_->remove(paths);
    const QString tempFolder = p_.paths.GetTempFolder();
    for (const QString& path : std::as_const(paths))
        if (InTempFolder(path, tempFolder) && (journal_ == nullptr || journal_->count(path) == 0))
            RemoveTempFile(path, tempFolder);
}

void UploadCycle::MenuItem1Click() {
    dropPending();
    p_.window.setStatusLine(QStringLiteral("Aborted..."));
    abortRequests();
}

void UploadCycle::AbortForExit() {
    ending_ = true;
    p_.ContinueUploadsTimer.stop();
    dropPending();
    abortRequests();
    networkLoaded_.reset();
}

void UploadCycle::Clearlist1Click() {
    dropPending();
}

void UploadCycle::ButtonSelectFilesClick() {
    const QStringList files = p_.dialogs.openFiles(OpenDialog1());
    if (files.isEmpty())
        return;
    QueueFiles(files);
}

QString UploadCycle::CopyLastToClp() {
    const QString address = p_.host.window.lastUploadUrl();
    p_.clipboard.setText(address);
    return CopyNote(p_.clipboard.afterExit(address));
}

void UploadCycle::ButtonCopyClick() {
    const QString note = CopyLastToClp();
    if (!note.isEmpty())
        p_.window.setStatusLine(note);
}

bool UploadCycle::VisitLast() {
    return p_.shell.openUrl(p_.host.window.lastUploadUrl());
}

void UploadCycle::ButtonVisitClick() {
    if (!VisitLast())
        p_.window.setStatusLine(ShellOpen::noBrowserText());
}

} // namespace vimbra
