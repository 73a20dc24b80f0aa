#pragma once
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

namespace vimbra {

// Where the hand-off channel lives for a socket path. A path that fits a socket address is used
// as it is (a file that the folder's access rights protect). A longer one (a deep runtime
// folder) would not fit, so the channel moves to the abstract namespace. No file protects an
// abstract name and anyone can bind one, so the listening program binds a new random name each
// time and writes it into a file beside the path ("<path>.name", 0600 in our private folder):
// only this user can read it, and nobody can take the name before the program does. Both ends
// still check the peer's user (an old name, seen while it was in use, may have been taken since).
struct LocalSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    bool abstract = false;
};

// The address a program listening for `path` is reached at: the socket file, or the abstract
// name written beside a path too long for one. False when there is none (an empty path, or no
// valid name written by this user: nobody listens).
bool LocalSocketAddressToConnect(const QString& path, LocalSocketAddress& out);

// The address to listen at for `path`: the socket file, or a new random abstract name. False
// only for an empty path or when no random bytes can be had.
bool NewLocalSocketAddressToListen(const QString& path, LocalSocketAddress& out);

// Makes a bound abstract name the one senders find for `path`: written to a new file that then
// replaces the old one. False (and why in `error`) when it cannot be written.
bool PublishAbstractName(const QString& path, const LocalSocketAddress& address, QString& error);
// Removes the name file for `path` if it still names `address`.
void WithdrawAbstractName(const QString& path, const LocalSocketAddress& address);

// The file that holds the abstract name for `path`.
QString AbstractNameFile(const QString& path);

// True when the peer at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int descriptor);

} // namespace vimbra
