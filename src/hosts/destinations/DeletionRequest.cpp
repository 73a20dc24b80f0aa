#include "hosts/destinations/DeletionRequest.h"

#include "hosts/WebAddress.h"
#include "hosts/destinations/AnswerText.h"
#include "hosts/destinations/DestinationUpload.h"
#include "net/HttpCli.h"

namespace vimbra::destinations {

DeletionOutcome DeleteFromHost(HttpCli& client, const QString& address) {
    DeletionOutcome outcome;
    if (!IsWebAddress(address)) {
        outcome.error = QStringLiteral("The deletion address is not a web address");
        return outcome;
    }
    client.setURL(address.toUtf8());
    client.setReference({});
    client.setCookie({});
    client.setExtraHeaders({});
    client.setMaxResponseBytes(kMaxAnswerBytes);
    client.setKeepFailedAnswer(true);
    QByteArray received;
    const bool ok = client.Get(received);
    // A refusal (4xx, 5xx) is an answer too: the host says why.
    if (!ok && client.failure() != HttpCli::Failure::Status) {
        using F = HttpCli::Failure;
        switch (client.failure()) {
        case F::Timeout:
            outcome.error = QStringLiteral("The host did not answer in time");
            break;
        case F::TooLarge:
            outcome.error = QStringLiteral("The host's answer is larger than %1 MB")
                                .arg(kMaxAnswerBytes / (1024 * 1024));
            break;
        case F::Redirect:
            outcome.error = QStringLiteral("The host redirected elsewhere than to a web address");
            break;
        case F::Aborted:
            outcome.error = QStringLiteral("The request was cancelled");
            break;
        default:
            outcome.error =
                QStringLiteral("The request failed: %1").arg(OneLine(client.errorText()));
            break;
        }
        return outcome;
    }
    outcome.answered = true;
    outcome.status = client.statusCode();
    outcome.text = OneLine(QString::fromUtf8(received.left(4096)));
    return outcome;
}

} // namespace vimbra::destinations
