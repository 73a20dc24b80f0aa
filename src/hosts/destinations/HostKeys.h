#pragma once
// SSH host keys: their fingerprints as ssh-keygen -l -E sha256 writes them, the check of a
// server's key against known-hosts files (OpenSSH's format), and keeping an accepted key in the
// program's own file. libcurl hands one known-hosts file to libssh2, which stops reading at the
// first line it does not know (certificate authorities, security-key types): the program reads
// both files itself.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vimbra::destinations {

// "SHA256:" and the unpadded base64 of the SHA-256 of the key's blob.
QString Sha256Fingerprint(const QByteArray& keyBlob);

// The key's type as its blob names it ("ssh-ed25519"); empty when the blob is malformed.
QByteArray KeyType(const QByteArray& keyBlob);

// The program's own known-hosts file: <config>/VimbraUploader/known_hosts.
QString DefaultKnownHostsFile();
// ~/.ssh/known_hosts.
QString UserKnownHostsFile();

enum class HostKeyVerdict {
    Known,   // a line names the host with this key
    Unknown, // no line names the host with a key of this type
    Changed, // a line names the host with another key of this type
    Revoked  // the key is marked @revoked
};

// What the files say about the host's key; files that do not exist say nothing.
HostKeyVerdict CheckHostKey(const QStringList& files, const QString& host, int port,
                            const QByteArray& keyBlob);

// Appends the host's key to file (made private, with its folder, when new). False and why in
// error when it cannot.
bool KeepHostKey(const QString& file, const QString& host, int port, const QByteArray& keyBlob,
                 QString* error);

} // namespace vimbra::destinations
