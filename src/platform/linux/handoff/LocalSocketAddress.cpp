#include "platform/linux/handoff/LocalSocketAddress.h"

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

namespace {

constexpr int kRandomBytes = 16;
// A name file is one short line; anything longer is not ours.
constexpr qsizetype kMaxNameFileBytes = 256;

QByteArray NamePrefix() {
    return "vimbra-uploader-" + QByteArray::number(::geteuid()) + '-';
}

bool FitsSocketFile(const QByteArray& file) {
    return file.size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

void SetFile(const QByteArray& file, LocalSocketAddress& out) {
    std::memcpy(out.address.sun_path, file.constData(), static_cast<size_t>(file.size()));
    out.address.sun_path[file.size()] = '\0';
    out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                        static_cast<size_t>(file.size()) + 1);
}

// A leading zero byte marks the abstract namespace; the name is exactly the bytes the length
// covers, so no terminator is counted.
void SetAbstract(const QByteArray& name, LocalSocketAddress& out) {
    out.address.sun_path[0] = '\0';
    std::memcpy(out.address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                        static_cast<size_t>(name.size()));
    out.abstract = true;
}

QByteArray AbstractName(const LocalSocketAddress& address) {
    const size_t bytes = address.length - offsetof(sockaddr_un, sun_path);
    if (!address.abstract || bytes < 1)
        return {};
    return QByteArray(address.address.sun_path + 1, static_cast<qsizetype>(bytes - 1));
}

// "vimbra-uploader-UID-" and 32 lowercase hex digits: the only names we write.
bool IsOurName(const QByteArray& name) {
    const QByteArray prefix = NamePrefix();
    if (name.size() != prefix.size() + 2 * kRandomBytes || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The name in the file, when the file is a regular file of this user's that nobody else can
// read or write and holds one of our names; empty otherwise.
QByteArray ReadName(const QByteArray& nameFile) {
    const UniqueFd fd(::open(nameFile.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size > kMaxNameFileBytes)
        return {};
    char buffer[kMaxNameFileBytes + 1];
    qsizetype got = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer + got, static_cast<size_t>(sizeof buffer - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        got += n;
        if (got == static_cast<qsizetype>(sizeof buffer))
            return {};
    }
    QByteArray name(buffer, got);
    if (!name.endsWith('\n'))
        return {};
    name.chop(1);
    return IsOurName(name) ? name : QByteArray();
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString AbstractNameFile(const QString& path) {
    return path + QStringLiteral(".name");
}

namespace {
enum class PathFit { None, SocketFile, TooLong };

// Starts `out` afresh: the socket file's address when the path fits one.
PathFit StartAddress(const QString& path, LocalSocketAddress& out) {
    out = {};
    out.address.sun_family = AF_UNIX;
    const QByteArray file = QFile::encodeName(path);
    if (file.isEmpty())
        return PathFit::None;
    if (!FitsSocketFile(file))
        return PathFit::TooLong;
    SetFile(file, out);
    return PathFit::SocketFile;
}
} // namespace

bool LocalSocketAddressToConnect(const QString& path, LocalSocketAddress& out) {
    const PathFit fit = StartAddress(path, out);
    if (fit != PathFit::TooLong)
        return fit == PathFit::SocketFile;
    const QByteArray name = ReadName(QFile::encodeName(AbstractNameFile(path)));
    if (name.isEmpty())
        return false;
    SetAbstract(name, out);
    return true;
}

bool NewLocalSocketAddressToListen(const QString& path, LocalSocketAddress& out) {
    const PathFit fit = StartAddress(path, out);
    if (fit != PathFit::TooLong)
        return fit == PathFit::SocketFile;
    quint32 random[kRandomBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray digits =
        QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    SetAbstract(NamePrefix() + digits, out);
    return true;
}

bool PublishAbstractName(const QString& path, const LocalSocketAddress& address, QString& error) {
    const QByteArray name = AbstractName(address);
    const QString nameFile = AbstractNameFile(path);
    const QByteArray target = QFile::encodeName(nameFile);
    // A new file of its own, so that a sender never reads half a name; the rename replaces the
    // old file (or whatever was put in its place) in one step.
    const QByteArray temporary = target + ".new-" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    UniqueFd fd(
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        error = QStringLiteral("cannot write %1: %2").arg(nameFile, ErrorText(errno));
        return false;
    }
    const QByteArray line = name + '\n';
    const bool written =
        ::write(fd.get(), line.constData(), static_cast<size_t>(line.size())) == line.size() &&
        ::fchmod(fd.get(), 0600) == 0;
    const int writeError = errno;
    fd.reset();
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(nameFile, ErrorText(written ? errno : writeError));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void WithdrawAbstractName(const QString& path, const LocalSocketAddress& address) {
    const QByteArray target = QFile::encodeName(AbstractNameFile(path));
    if (!address.abstract || ReadName(target) != AbstractName(address))
        return;
    ::unlink(target.constData());
}

bool PeerIsThisUser(int descriptor) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace vimbra
