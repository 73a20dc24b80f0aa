#pragma once
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

namespace vimbra {

// Where the hand-off channel lives for a socket path. A path that fits a socket address is used
// as it is (a file that the folder's access rights protect). A longer one (a deep runtime
// folder) would not fit, so the channel moves to the abstract namespace under a short name made
// from this user's id and the path itself: still one channel per folder, never a second
// program. No file protects an abstract name, so both ends check the peer's user there (they
// do everywhere).
struct LocalSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    bool abstract = false;
};

// False only for an empty path.
bool MakeLocalSocketAddress(const QString& path, LocalSocketAddress& out);

// True when the peer at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int descriptor);

} // namespace vimbra
