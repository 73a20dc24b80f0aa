#include "hosts/destinations/DestinationUpload.h"

#include "hosts/Multipart.h"
#include "hosts/WebAddress.h"
#include "hosts/destinations/AnswerText.h"
#include "hosts/destinations/PictureFile.h"
#include "hosts/destinations/RemoteFolder.h"
#include "hosts/destinations/RequestParts.h"
#include "hosts/destinations/S3Upload.h"
#include "net/HttpCli.h"
#include "net/RequestBody.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>

namespace vimbra::destinations {

namespace {

QByteArray NewDelimiterLine() {
    QByteArray random(12, '\0');
    for (char& c : random)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return "--------------------------" + random.toHex();
}

QString FillAnswer(const Destination& d, const QString& text, const TemplateInput& input) {
    const auto parsed = Template::Parse(text, d.syntax, d.regexList, nullptr);
    return parsed ? parsed->fill(input).trimmed() : QString();
}

// A failing status: the message the ErrorMessage template finds in the answer, else the status.
QString RefusalText(const HttpCli& client, const Destination& d, const TemplateInput& input) {
    const QString message = OneLine(FillAnswer(d, d.errorMessage, input));
    if (message.isEmpty())
        return QStringLiteral("The host refused the picture (HTTP status %1)")
            .arg(client.statusCode());
    return QStringLiteral("The host refused the picture: %1 (HTTP status %2)")
        .arg(message)
        .arg(client.statusCode());
}

QString FailureText(const HttpCli& client, const Destination& d, const TemplateInput& input) {
    using F = HttpCli::Failure;
    const QString detail = OneLine(client.errorText());
    switch (client.failure()) {
    case F::Status:
        return RefusalText(client, d, input);
    case F::Connect:
        return QStringLiteral("Cannot connect to the host: %1").arg(detail);
    case F::Timeout:
        return QStringLiteral("The host did not answer in time");
    case F::Dropped:
        return QStringLiteral("The connection to the host broke off before it answered");
    case F::TooLarge:
        return QStringLiteral("The host's answer is larger than %1 MB")
            .arg(kMaxAnswerBytes / (1024 * 1024));
    case F::Tls:
        return QStringLiteral("The secure connection to the host failed: %1").arg(detail);
    case F::Redirect:
        return QStringLiteral("The host redirected the upload elsewhere than to a web address "
                              "(%1)")
            .arg(detail);
    case F::BodyRead:
        return QStringLiteral("The picture could not be read while it was sent");
    case F::Aborted:
        return QStringLiteral("The upload was cancelled");
    case F::None:
    case F::Other:
        break;
    }
    return QStringLiteral("The upload failed: %1").arg(detail);
}

} // namespace

UploadOutcome UploadToDestination(HttpCli& client, const Destination& d, const QString& path,
                                  const StorageContext& context) {
    switch (d.kind) {
    case DestinationKind::Sftp:
    case DestinationKind::Ftp:
        return UploadToRemoteFolder(client, d, path, context);
    case DestinationKind::S3:
        return UploadToS3(client, d, path);
    case DestinationKind::Http:
        break;
    }
    UploadOutcome outcome;
    const QString fileName = QFileInfo(path).fileName();
    QString why;
    const auto parts = FillRequest(d, fileName, &why);
    if (!parts) {
        outcome.error = QStringLiteral("The destination cannot be used: %1").arg(why);
        return outcome;
    }

    std::unique_ptr<SegmentedBody> body;
    QByteArray contentType = PictureType(path);
    QList<QPair<QByteArray, QByteArray>> headers = parts->headers;
    if (d.body == Destination::Body::Multipart) {
        MultipartForm form(NewDelimiterLine());
        for (const auto& [name, value] : parts->fields)
            form.addField(name, value);
        try {
            form.addFile(d.fileFormName.toUtf8(), fileName.toUtf8(), path, contentType);
        } catch (const FileError& e) {
            outcome.error = e.text();
            return outcome;
        }
        contentType = form.contentType();
        body = form.finish();
        // The boundary is ours: a Content-Type of the description cannot replace it.
        headers.removeIf([](const auto& header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    } else {
        body = OpenPicture(path, &outcome.error);
        if (!body)
            return outcome;
    }

    client.setURL(parts->address.toUtf8());
    client.setMethod(d.method);
    client.setReference({});
    client.setCookie({});
    client.setContentTypePost(contentType);
    client.setExtraHeaders(headers);
    client.setMaxResponseBytes(kMaxAnswerBytes);
    client.setKeepFailedAnswer(true);

    QByteArray received;
    const bool ok = client.Post(*body, received);
    outcome.answer = received;
    const Answer answer{received, QString::fromUtf8(client.answerURL()), client.answerHeaders()};
    const TemplateInput input{fileName, &answer};
    // 401 and 407 end a request well for the two hosts; here they are refusals like any other.
    if (!ok || client.statusCode() >= 400) {
        outcome.error = ok ? RefusalText(client, d, input) : FailureText(client, d, input);
        return outcome;
    }

    const QString address =
        d.url.isEmpty() ? QString::fromUtf8(received).trimmed() : FillAnswer(d, d.url, input);
    if (address.isEmpty()) {
        outcome.error = QStringLiteral("The host answered no address");
        return outcome;
    }
    if (!IsWebAddress(address)) {
        outcome.error = QStringLiteral("The host answered an address that is not a web address");
        return outcome;
    }
    outcome.sent = true;
    outcome.address = address;
    if (const QString thumbnail = FillAnswer(d, d.thumbnailUrl, input); IsWebAddress(thumbnail))
        outcome.thumbnail = thumbnail;
    if (const QString deletion = FillAnswer(d, d.deletionUrl, input); IsWebAddress(deletion))
        outcome.deletion = deletion;
    return outcome;
}

DeleteOutcome DeleteFromDestination(HttpCli& client, const Destination& d,
                                    const QString& storedPath, const StorageContext& context) {
    switch (d.kind) {
    case DestinationKind::Sftp:
    case DestinationKind::Ftp:
        return DeleteFromRemoteFolder(client, d, storedPath, context);
    case DestinationKind::S3:
        return DeleteFromS3(client, d, storedPath);
    case DestinationKind::Http:
        break;
    }
    DeleteOutcome outcome;
    outcome.error = QStringLiteral("The destination deletes pictures by their deletion address");
    return outcome;
}

} // namespace vimbra::destinations
