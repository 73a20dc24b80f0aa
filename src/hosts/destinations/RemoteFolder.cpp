#include "hosts/destinations/RemoteFolder.h"

#include "hosts/destinations/PictureFile.h"
#include "hosts/destinations/StoredName.h"
#include "net/CurlHandles.h"
#include "net/HttpCli.h"
#include "net/RequestBody.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <functional>
#include <vector>

namespace vimbra::destinations {

namespace {

constexpr int kTriesForAFreeName = 5;
// A folder listing is read up to this size.
constexpr std::uint64_t kMaxListingBytes = 64u * 1024u * 1024u;

bool IsSftp(const Destination& d) {
    return d.kind == DestinationKind::Sftp;
}

int PortOf(const Destination& d) {
    return d.storage.port != 0 ? d.storage.port : IsSftp(d) ? 22 : 21;
}

// The address of a path on the server. SFTP paths are absolute ("/~/" is the home folder); FTP
// paths start from the folder the login starts in, as curl reads ftp:// addresses.
QByteArray UrlOf(const Destination& d, const QString& remotePath) {
    const QString host = d.storage.host.contains(QLatin1Char(':'))
                             ? QStringLiteral("[%1]").arg(d.storage.host)
                             : d.storage.host;
    return (IsSftp(d) ? "sftp://" : "ftp://") + QUrl::toPercentEncoding(host, "[]:") + ':' +
           QByteArray::number(PortOf(d)) + QUrl::toPercentEncoding(remotePath, "/~");
}

// A path in an SFTP command, quoted as curl reads it.
QByteArray SftpArgument(const QString& path) {
    QByteArray out = path.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

// The first of the keys ssh looks for that exists in ~/.ssh; empty when none does.
QString DefaultKeyFile() {
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const QString path = QDir::homePath() + QStringLiteral("/.ssh/") + QLatin1String(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// The server's host key as the transfer thread met it.
struct HostKeyCheck {
    QStringList files;
    QString host;
    int port = 22;
    QString accepted;
    QString keepIn;
    // Results
    bool met = false;
    QString fingerprint;
    HostKeyVerdict verdict = HostKeyVerdict::Unknown;
    QString keepError;
};

int CheckServerKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match,
                   void* data) {
    auto* check = static_cast<HostKeyCheck*>(data);
    check->met = true;
    const QByteArray blob = found->len > 0
                                ? QByteArray(found->key, static_cast<qsizetype>(found->len))
                                : QByteArray::fromBase64(QByteArray(found->key));
    check->fingerprint = Sha256Fingerprint(blob);
    check->verdict = CheckHostKey(check->files, check->host, check->port, blob);
    // libssh2's own reading of the file curl was given may see a change the other misses.
    if (match == CURLKHMATCH_MISMATCH && check->verdict != HostKeyVerdict::Revoked)
        check->verdict = HostKeyVerdict::Changed;
    if (check->verdict == HostKeyVerdict::Known)
        return CURLKHSTAT_FINE;
    if (check->verdict == HostKeyVerdict::Unknown && !check->accepted.isEmpty() &&
        check->accepted == check->fingerprint) {
        if (KeepHostKey(check->keepIn, check->host, check->port, blob, &check->keepError)) {
            check->verdict = HostKeyVerdict::Known;
            return CURLKHSTAT_FINE;
        }
    }
    return CURLKHSTAT_REJECT;
}

class Session {
public:
    Session(HttpCli& client, const Destination& d, const StorageContext& context)
        : library_(HttpCli::KeepOpen()), client_(client), d_(d), s_(d.storage) {
        // The listing, the upload and a clean-up go over one login where the library lets them.
        if (library_) {
            share_.reset(curl::Lib().share_init());
            if (share_ && curl::Lib().share_setopt(share_.get(), CURLSHOPT_SHARE,
                                                   CURL_LOCK_DATA_CONNECT) != CURLSHE_OK)
                share_.reset();
        }
        hostKey_.files = {context.userKnownHostsFile, context.knownHostsFile};
        hostKey_.host = s_.host;
        hostKey_.port = PortOf(d);
        hostKey_.accepted = context.acceptedHostKey;
        hostKey_.keepIn = context.knownHostsFile;
        curlKnownHosts_ = QFile::encodeName(QFileInfo::exists(context.userKnownHostsFile)
                                                ? context.userKnownHostsFile
                                                : context.knownHostsFile);
        if (IsSftp(d)) {
            keyFile_ = QFile::encodeName(s_.keyFile.isEmpty() ? DefaultKeyFile() : s_.keyFile);
            if (!keyFile_.isEmpty() && QFileInfo::exists(QFile::decodeName(keyFile_ + ".pub")))
                publicKeyFile_ = keyFile_ + ".pub";
        }
    }

    // One transfer on url: pre and post are commands before and after it (with upload: the
    // picture's bytes stored at url; without, no transfer at all unless listing).
    bool run(const QByteArray& url, RequestBody* upload, const QList<QByteArray>& before,
             const QList<QByteArray>& after, bool listing, QByteArray& received) {
        // The command lists are curl's: the library stays loaded until they are freed.
        if (!library_) {
            // The request fails at once, and says why the library cannot be loaded.
            client_.setURL(url);
            return client_.Perform({}, nullptr, received);
        }
        curl::Slist pre, post;
        for (const QByteArray& c : before)
            if (!curl::Append(pre, c.constData()))
                return false;
        for (const QByteArray& c : after)
            if (!curl::Append(post, c.constData()))
                return false;
        const QByteArray user = s_.user.toUtf8();
        const QByteArray password = s_.password.toUtf8();
        const QByteArray caFile = QFile::encodeName(s_.caFile);
        HttpCli::Transfer transfer;
        transfer.protocols = IsSftp(d_) ? "sftp" : "ftp";
        transfer.setup = [&](void* easy) {
            CURL* e = static_cast<CURL*>(easy);
            const auto& lib = curl::Lib();
            bool ok = lib.easy_setopt(e, CURLOPT_USERNAME, user.constData()) == CURLE_OK;
            const auto set = [&](CURLoption option, auto value) {
                ok = ok && lib.easy_setopt(e, option, value) == CURLE_OK;
            };
            if (!password.isEmpty())
                set(CURLOPT_PASSWORD, password.constData());
            if (share_)
                set(CURLOPT_SHARE, share_.get());
            if (pre)
                set(CURLOPT_QUOTE, pre.get());
            if (post)
                set(CURLOPT_POSTQUOTE, post.get());
            if (!upload && !listing)
                set(CURLOPT_NOBODY, 1L);
            if (listing)
                set(CURLOPT_DIRLISTONLY, 1L);
            if (IsSftp(d_)) {
                long auth = CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_AGENT;
                if (!password.isEmpty())
                    auth |= CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
                set(CURLOPT_SSH_AUTH_TYPES, auth);
                if (!keyFile_.isEmpty()) {
                    set(CURLOPT_SSH_PRIVATE_KEYFILE, keyFile_.constData());
                    set(CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyFile_.constData());
                }
                set(CURLOPT_SSH_KNOWNHOSTS, curlKnownHosts_.constData());
                set(CURLOPT_SSH_KEYFUNCTION, &CheckServerKey);
                set(CURLOPT_SSH_KEYDATA, static_cast<void*>(&hostKey_));
                set(CURLOPT_NEW_FILE_PERMS, 0644L);
            } else {
                set(CURLOPT_USE_SSL, static_cast<long>(s_.tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
                set(CURLOPT_SSL_VERIFYPEER, 1L);
                set(CURLOPT_SSL_VERIFYHOST, 2L);
                if (!caFile.isEmpty())
                    set(CURLOPT_CAINFO, caFile.constData());
            }
            return ok;
        };
        client_.setURL(url);
        client_.setMaxResponseBytes(kMaxListingBytes);
        return client_.Perform(transfer, upload, received);
    }

    bool command(const QString& folderUrlPath, const QList<QByteArray>& commands) {
        QByteArray ignored;
        return run(UrlOf(d_, folderUrlPath), nullptr, commands, {}, false, ignored);
    }

    QByteArray renameCommand(const QString& from, const QString& to) const {
        return IsSftp(d_)
                   ? "rename " + SftpArgument(s_.folder + from) + ' ' + SftpArgument(s_.folder + to)
                   : "RNFR " + from.toUtf8();
    }

    // The message for the last failed transfer.
    QString failureText(const QString& doing) const {
        if (hostKey_.met && hostKey_.verdict != HostKeyVerdict::Known) {
            switch (hostKey_.verdict) {
            case HostKeyVerdict::Changed:
                return QStringLiteral(
                           "WARNING: the host key of %1 has changed (it is now %2). Someone may be "
                           "listening in, or the server was set up anew. Nothing was sent; if the "
                           "change is expected, remove the old key from the known hosts.")
                    .arg(hostKey_.host, hostKey_.fingerprint);
            case HostKeyVerdict::Revoked:
                return QStringLiteral("The host key of %1 is revoked (%2). Nothing was sent.")
                    .arg(hostKey_.host, hostKey_.fingerprint);
            case HostKeyVerdict::Unknown:
                if (!hostKey_.keepError.isEmpty())
                    return QStringLiteral("The host key %1 cannot be kept: %2")
                        .arg(hostKey_.fingerprint, hostKey_.keepError);
                return QStringLiteral("The host key of %1 is not known: %2")
                    .arg(hostKey_.host, hostKey_.fingerprint);
            case HostKeyVerdict::Known:
                break;
            }
        }
        const QString detail = client_.errorText();
        switch (static_cast<CURLcode>(client_.transferCode())) {
        case CURLE_LOGIN_DENIED:
            return QStringLiteral("The server refused the login of %1").arg(s_.user);
        case CURLE_USE_SSL_FAILED:
            return QStringLiteral("The server does not offer TLS; nothing was sent");
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
            return QStringLiteral("The secure connection to the server failed: %1").arg(detail);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("Cannot connect to the server: %1").arg(detail);
        case CURLE_OPERATION_TIMEDOUT:
            return QStringLiteral("The server did not answer in time");
        case CURLE_ABORTED_BY_CALLBACK:
            return QStringLiteral("The upload was cancelled");
        case CURLE_QUOTE_ERROR:
            return QStringLiteral("The server refused %1: %2").arg(doing, detail);
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_UPLOAD_FAILED:
            return QStringLiteral("The server refused %1: %2").arg(doing, detail);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SSH:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_FTP_ACCEPT_FAILED:
            return QStringLiteral("The connection to the server broke off: %1").arg(detail);
        default:
            break;
        }
        if (client_.failure() == HttpCli::Failure::Aborted)
            return QStringLiteral("The upload was cancelled");
        if (client_.failure() == HttpCli::Failure::BodyRead)
            return QStringLiteral("The picture could not be read while it was sent");
        return QStringLiteral("%1 failed: %2").arg(doing, detail);
    }

    const HostKeyCheck& hostKey() const { return hostKey_; }

private:
    // Declared first: the library stays loaded until the shared connections are let go.
    std::shared_ptr<const void> library_;
    curl::Share share_;
    HttpCli& client_;
    const Destination& d_;
    const StorageSettings& s_;
    HostKeyCheck hostKey_;
    QByteArray curlKnownHosts_;
    QByteArray keyFile_;
    QByteArray publicKeyFile_;
};

QString BaseName(const QByteArray& line) {
    const QString name = QString::fromUtf8(line).trimmed();
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

UploadOutcome UploadToRemoteFolder(HttpCli& client, const Destination& d, const QString& path,
                                   const StorageContext& context) {
    UploadOutcome outcome;
    const StorageSettings& s = d.storage;
    Session session(client, d, context);

    // The names in the folder, to pick one that is free.
    QByteArray listing;
    if (!session.run(UrlOf(d, s.folder), nullptr, {}, {}, true, listing)) {
        outcome.error = session.failureText(QStringLiteral("to list the folder ") + s.folder);
        if (session.hostKey().verdict == HostKeyVerdict::Unknown && session.hostKey().met)
            outcome.unknownHostKey = session.hostKey().fingerprint;
        return outcome;
    }
    QStringList taken;
    for (const QByteArray& line : listing.split('\n'))
        taken << BaseName(line);
    QString name = StoredName(path, s.randomNameLength);
    for (int i = 0; taken.contains(name) && i < kTriesForAFreeName; ++i)
        name = RandomName(std::max(s.randomNameLength, 12), ExtensionOf(name));
    if (taken.contains(name)) {
        outcome.error = QStringLiteral("No free name was found in %1").arg(s.folder);
        return outcome;
    }

    const std::unique_ptr<SegmentedBody> body = OpenPicture(path, &outcome.error);
    if (!body)
        return outcome;
    const QString temporary = TemporaryName();
    QList<QByteArray> after{session.renameCommand(temporary, name)};
    if (!IsSftp(d))
        after << "RNTO " + name.toUtf8();
    QByteArray ignored;
    if (!session.run(UrlOf(d, s.folder + temporary), body.get(), {}, after, false, ignored)) {
        outcome.error = session.failureText(QStringLiteral("to store ") + name);
        // Whatever arrived of the picture goes again, where the server lets us.
        const QByteArray remove = IsSftp(d) ? "rm " + SftpArgument(s.folder + temporary)
                                            : "DELE " + (s.folder.mid(1) + temporary).toUtf8();
        session.command(QStringLiteral("/"), {remove});
        return outcome;
    }
    outcome.sent = true;
    outcome.storedPath = s.folder + name;
    outcome.address = s.publicBase + QString::fromUtf8(QUrl::toPercentEncoding(name));
    return outcome;
}

DeleteOutcome DeleteFromRemoteFolder(HttpCli& client, const Destination& d,
                                     const QString& storedPath, const StorageContext& context) {
    DeleteOutcome outcome;
    if (!storedPath.startsWith(QLatin1Char('/')) || storedPath.contains(QLatin1Char('\n')) ||
        storedPath.contains(QLatin1Char('\r'))) {
        outcome.error = QStringLiteral("\"%1\" is not a stored picture's path").arg(storedPath);
        return outcome;
    }
    Session session(client, d, context);
    const QByteArray remove =
        IsSftp(d) ? "rm " + SftpArgument(storedPath) : "DELE " + storedPath.mid(1).toUtf8();
    if (!session.command(QStringLiteral("/"), {remove})) {
        outcome.error = session.failureText(QStringLiteral("to delete ") + storedPath);
        return outcome;
    }
    outcome.deleted = true;
    return outcome;
}

} // namespace vimbra::destinations
