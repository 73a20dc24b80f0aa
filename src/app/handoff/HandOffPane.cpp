#include "app/handoff/HandOffPane.h"

#include "app/handoff/HandOffTarget.h"
#include "platform/CaptureCommands.h"
#include "platform/HandOffChannel.h"
#include "storage/PendingJournal.h"

#include <QFileInfo>

#include <optional>

namespace vimbra {

HandOffPane::HandOffPane(HandOffServer& server, HandOffTarget& target, FileExistsTest fileExists)
    : server_(server), target_(target), fileExists_(std::move(fileExists)) {
    if (!fileExists_)
        fileExists_ = [](const QString& path) { return QFileInfo(path).isFile(); };
    server_.setHandler([this](const HandOffRequest& r) { return Receive(r); });
}

HandOffPane::~HandOffPane() {
    server_.setHandler({});
}

void HandOffPane::keepInJournal(PendingJournal* journal,
                                std::function<bool(const QString&)> accepted) {
    journal_ = journal;
    accepted_ = std::move(accepted);
}

bool HandOffPane::Listen(QString& error) {
    return server_.listen(error);
}

void HandOffPane::Close() {
    closed_ = true;
    server_.close();
}

quint32 HandOffPane::Receive(const HandOffRequest& request) {
    if (closed_)
        return 0;
    if (request.kind == HandOffKindText && request.id == HandOffCommandId) {
        // A command word this program does not know is not taken.
        if (!CaptureCommandFromWord(request.text))
            return 0;
    } else if (request.kind == HandOffKindText && request.id == HandOffEditId) {
        // Taken as it is: files that are not there are left out when it is carried out.
    } else if (request.id != HandOffId ||
               (request.kind != HandOffKindText && request.kind != HandOffKindShow)) {
        return 0;
    }
    // Answered before the text is carried out; the work follows from the event loop. Its
    // pictures are in the journal before the answer, so a sender told "taken" loses nothing
    // if this program is killed before it uploads them.
    Kept kept{request, {}};
    if (journal_ != nullptr && request.kind == HandOffKindText && request.id == HandOffId) {
        for (const QString& file : HandOffTextFiles(request.text, fileExists_))
            if (!accepted_ || accepted_(file))
                kept.journaled << file;
        journal_->add(kept.journaled);
    }
    kept_.push_back(std::move(kept));
    QMetaObject::invokeMethod(this, &HandOffPane::Drain, Qt::QueuedConnection);
    // The show request has no reply value of its own.
    return request.kind == HandOffKindText ? 1 : 0;
}

void HandOffPane::Release() {
    released_ = true;
    Drain();
}

void HandOffPane::Drain() {
    if (!released_ || draining_ || closed_ || commandNext_)
        return;
    draining_ = true;
    while (!kept_.empty() && !closed_) {
        const Kept kept = kept_.front();
        const HandOffRequest& request = kept.request;
        kept_.pop_front();
        if (request.id == HandOffCommandId || request.id == HandOffEditId) {
            // Its turn among the messages is kept: those after it are carried out once it has
            // started (and while it waits), not before. Files to edit wait in the editor as a
            // capture waits for the desktop.
            const std::optional<CaptureCommand> command = request.id == HandOffCommandId
                                                              ? CaptureCommandFromWord(request.text)
                                                              : std::nullopt;
            const QStringList edit = request.id == HandOffEditId
                                         ? HandOffTextFiles(request.text, fileExists_)
                                         : QStringList();
            afterText_ = false;
            ++commands_;
            commandNext_ = true;
            QMetaObject::invokeMethod(
                this,
                [this, command, edit] {
                    commandNext_ = false;
                    if (!closed_)
                        QMetaObject::invokeMethod(this, &HandOffPane::Drain, Qt::QueuedConnection);
                    if (!closed_ && command)
                        target_.RunCaptureCommand(*command);
                    else if (!closed_)
                        target_.EditFiles(edit);
                    --commands_;
                },
                Qt::QueuedConnection);
            break;
        }
        if (request.kind == HandOffKindText) {
            // The queue takes over the entries written as the text came.
            if (journal_ != nullptr)
                journal_->beginHandOver(kept.journaled);
            HandOffMessage(HandOffId, request.text, fileExists_, target_);
            if (journal_ != nullptr)
                journal_->endHandOver();
        } else
            target_.ShowRequest(afterText_);
        // A sender of files sends its show request right after their text.
        afterText_ = request.kind == HandOffKindText;
    }
    draining_ = false;
}

} // namespace vimbra
