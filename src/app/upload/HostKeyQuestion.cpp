#include "app/upload/HostKeyQuestion.h"

#include "platform/Dialogs.h"

namespace vimbra {

QString HostKeyQuestion(const QString& server, const QString& fingerprint) {
    return QStringLiteral("The server %1 is not known yet. Its key's fingerprint is %2.\n"
                          "Accept this key and send the picture?")
        .arg(server, fingerprint);
}

QString HostKeyServer(const destinations::StorageSettings& storage) {
    if (storage.port == 0 || storage.port == 22)
        return storage.host;
    return QStringLiteral("%1:%2").arg(storage.host).arg(storage.port);
}

destinations::UploadOutcome UploadAskingForHostKey(
    const std::function<destinations::UploadOutcome(const destinations::StorageContext&)>& upload,
    destinations::StorageContext context, const QString& server, Dialogs& dialogs) {
    destinations::UploadOutcome outcome = upload(context);
    if (outcome.sent || outcome.unknownHostKey.isEmpty())
        return outcome;
    if (!dialogs.confirm(HostKeyQuestion(server, outcome.unknownHostKey)))
        return outcome;
    context.acceptedHostKey = outcome.unknownHostKey;
    return upload(context);
}

} // namespace vimbra
