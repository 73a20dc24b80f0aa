#include "hosts/destinations/S3Upload.h"

#include "hosts/destinations/PictureFile.h"
#include "hosts/destinations/StoredName.h"
#include "net/CurlLibrary.h"
#include "net/HttpCli.h"
#include "net/RequestBody.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace vimbra::destinations {

namespace {

constexpr int kTriesForAFreeName = 5;
constexpr int kShortestRandomName = 16;
constexpr std::uint64_t kMaxAnswer = 64 * 1024;

// The object's address: endpoint/bucket/key (path style) or bucket.endpoint-host/key.
QByteArray ObjectUrl(const StorageSettings& s, const QString& key) {
    QUrl endpoint(s.endpoint);
    QString base;
    if (s.pathStyle) {
        base = s.endpoint;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        base += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(s.bucket));
    } else {
        endpoint.setHost(s.bucket + QLatin1Char('.') + endpoint.host());
        endpoint.setPath(QString());
        base = endpoint.toString(QUrl::FullyEncoded);
    }
    return base.toUtf8() + '/' + QUrl::toPercentEncoding(key, "/");
}

// The Code and Message of an S3 error answer, as one line.
QString ErrorOf(const QByteArray& answer) {
    const auto element = [&answer](const char* name) {
        const QRegularExpression re(
            QStringLiteral("<%1>([^<]{0,300})</%1>").arg(QLatin1String(name)));
        return re.match(QString::fromUtf8(answer)).captured(1).simplified();
    };
    const QString code = element("Code"), message = element("Message");
    return message.isEmpty() ? code : code + QStringLiteral(": ") + message;
}

class S3Session {
public:
    S3Session(HttpCli& client, const StorageSettings& s)
        : client_(client), region_("aws:amz:" + s.region.toUtf8() + ":s3"),
          keyId_(s.keyId.toUtf8()), secret_(s.secret.toUtf8()),
          caFile_(QFile::encodeName(s.caFile)) {}

    // One signed request; method HEAD and DELETE have no body, PUT sends body.
    bool request(const QByteArray& method, const QByteArray& url, RequestBody* body,
                 const HttpCli::HeaderList& headers, QByteArray& answer) {
        HttpCli::Transfer transfer;
        // Every header sent is signed. libcurl 7.88 sorts the signed headers by "name:" rather
        // than by name (Accept-Language would come before Accept, and the signature be refused):
        // only headers of which no name begins another's.
        transfer.onlyExtraHeaders = true;
        transfer.setup = [&](void* easy) {
            CURL* e = static_cast<CURL*>(easy);
            const auto& lib = curl::Lib();
            bool ok = lib.easy_setopt(e, CURLOPT_AWS_SIGV4, region_.constData()) == CURLE_OK &&
                      lib.easy_setopt(e, CURLOPT_USERNAME, keyId_.constData()) == CURLE_OK &&
                      lib.easy_setopt(e, CURLOPT_PASSWORD, secret_.constData()) == CURLE_OK;
            if (ok && !caFile_.isEmpty())
                ok = lib.easy_setopt(e, CURLOPT_CAINFO, caFile_.constData()) == CURLE_OK;
            if (ok && method == "HEAD")
                ok = lib.easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK;
            if (ok && method == "DELETE")
                ok = lib.easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
            return ok;
        };
        HttpCli::HeaderList all = headers;
        // The payload is streamed from disk, not hashed ahead.
        all.append(qMakePair(QByteArray("x-amz-content-sha256"), QByteArray("UNSIGNED-PAYLOAD")));
        client_.setURL(url);
        client_.setMethod("PUT");
        client_.setReference({});
        client_.setCookie({});
        client_.setExtraHeaders(all);
        client_.setMaxResponseBytes(kMaxAnswer);
        client_.setKeepFailedAnswer(true);
        const bool ok = client_.Perform(transfer, body, answer);
        // The signed headers are this request's only: the client's next request sets its own.
        client_.setExtraHeaders({});
        client_.setMethod("POST");
        return ok;
    }

    QString failureText(const QString& doing, const QByteArray& answer) const {
        using F = HttpCli::Failure;
        const QString detail = client_.errorText();
        switch (client_.failure()) {
        case F::Status: {
            QString why = ErrorOf(answer);
            // HEAD answers carry no body: the status alone says what went wrong.
            if (why.isEmpty() && client_.statusCode() == 403)
                why = QStringLiteral("access denied (the key id, the secret, the region or the "
                                     "computer's clock)");
            else if (why.isEmpty() && (client_.statusCode() == 400 || client_.statusCode() == 301))
                why = QStringLiteral("the request was refused (the region or the endpoint)");
            return why.isEmpty() ? QStringLiteral("The storage refused %1 (HTTP status %2)")
                                       .arg(doing)
                                       .arg(client_.statusCode())
                                 : QStringLiteral("The storage refused %1: %2 (HTTP status %3)")
                                       .arg(doing, why)
                                       .arg(client_.statusCode());
        }
        case F::Connect:
            return QStringLiteral("Cannot connect to the storage: %1").arg(detail);
        case F::Timeout:
            return QStringLiteral("The storage did not answer in time");
        case F::Dropped:
            return QStringLiteral("The connection to the storage broke off: %1").arg(detail);
        case F::Tls:
            return QStringLiteral("The secure connection to the storage failed: %1").arg(detail);
        case F::Aborted:
            return QStringLiteral("The upload was cancelled");
        case F::BodyRead:
            return QStringLiteral("The picture could not be read while it was sent");
        case F::TooLarge:
        case F::Redirect:
        case F::None:
        case F::Other:
            break;
        }
        return QStringLiteral("%1 failed: %2").arg(doing, detail);
    }

    long status() const { return client_.statusCode(); }

private:
    HttpCli& client_;
    QByteArray region_;
    QByteArray keyId_;
    QByteArray secret_;
    QByteArray caFile_;
};

} // namespace

UploadOutcome UploadToS3(HttpCli& client, const Destination& d, const QString& path) {
    UploadOutcome outcome;
    const StorageSettings& s = d.storage;
    S3Session session(client, s);
    QString name = StoredName(path, s.randomNameLength);
    const auto newName = [&name, &s] {
        name = RandomName(std::max(s.randomNameLength, kShortestRandomName), ExtensionOf(name));
    };
    QByteArray answer;
    // A key that is there already keeps its object.
    for (int i = 0;; ++i) {
        if (session.request("HEAD", ObjectUrl(s, s.prefix + name), nullptr, {}, answer)) {
            if (i == kTriesForAFreeName) {
                outcome.error = QStringLiteral("No free name was found in the bucket");
                return outcome;
            }
            newName();
            continue;
        }
        if (session.status() == 404)
            break;
        outcome.error =
            session.failureText(QStringLiteral("to look up ") + s.prefix + name, answer);
        return outcome;
    }

    const std::unique_ptr<SegmentedBody> body = OpenPicture(path, &outcome.error);
    if (!body)
        return outcome;
    for (int i = 0;; ++i) {
        HttpCli::HeaderList headers{{"Content-Type", PictureType(name)}, {"If-None-Match", "*"}};
        if (!s.acl.isEmpty())
            headers.append(qMakePair(QByteArray("x-amz-acl"), s.acl.toUtf8()));
        client.setContentTypePost(PictureType(name));
        if (session.request("PUT", ObjectUrl(s, s.prefix + name), body.get(), headers, answer))
            break;
        // Taken since it was looked up: the service honours If-None-Match.
        if (session.status() == 412 && i < kTriesForAFreeName) {
            newName();
            continue;
        }
        outcome.error = session.failureText(QStringLiteral("to store ") + name, answer);
        return outcome;
    }
    outcome.sent = true;
    outcome.storedPath = s.prefix + name;
    outcome.address = s.publicBase + QString::fromUtf8(QUrl::toPercentEncoding(name));
    return outcome;
}

DeleteOutcome DeleteFromS3(HttpCli& client, const Destination& d, const QString& storedKey) {
    DeleteOutcome outcome;
    S3Session session(client, d.storage);
    QByteArray answer;
    if (!session.request("DELETE", ObjectUrl(d.storage, storedKey), nullptr, {}, answer)) {
        outcome.error = session.failureText(QStringLiteral("to delete ") + storedKey, answer);
        return outcome;
    }
    outcome.deleted = true;
    return outcome;
}

} // namespace vimbra::destinations
