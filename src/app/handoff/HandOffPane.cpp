#include "app/handoff/HandOffPane.h"

#include "app/handoff/HandOffTarget.h"
#include "platform/HandOffChannel.h"

#include <QFileInfo>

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

bool HandOffPane::Listen(QString& error) {
    return server_.listen(error);
}

quint32 HandOffPane::Receive(const HandOffRequest& request) {
    switch (request.kind) {
    case HandOffKindText:
        return static_cast<quint32>(HandOffMessage(request.id, request.text, fileExists_, target_));
    case HandOffKindShow:
        // The show request has no reply value of its own.
        if (request.id == HandOffId)
            target_.ShowRequest();
        return 0;
    default:
        return 0;
    }
}

} // namespace vimbra
