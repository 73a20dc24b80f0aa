#include "platform/linux/LocalSocketAddress.h"

#include <QCryptographicHash>
#include <QFile>

#include <cstddef>
#include <cstring>

#include <unistd.h>

namespace vimbra {

bool MakeLocalSocketAddress(const QString& path, LocalSocketAddress& out) {
    out = {};
    out.address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(path);
    if (file.isEmpty())
        return false;
    QByteArray name;
    if (file.size() < static_cast<qsizetype>(sizeof out.address.sun_path)) {
        name = file;
        name.append('\0');
    } else {
        // A leading zero byte marks the abstract namespace; the name is exactly the bytes the
        // length covers, so no terminator is counted.
        const QByteArray digest =
            QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().left(32);
        name = QByteArray(1, '\0') + "vimbra-uploader-" + QByteArray::number(::geteuid()) + '-' +
               digest;
        out.abstract = true;
    }
    std::memcpy(out.address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    out.length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(name.size()));
    return true;
}

bool PeerIsThisUser(int descriptor) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace vimbra
