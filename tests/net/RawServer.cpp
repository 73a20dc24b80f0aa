/*
 * Answers HTTP requests on the loopback address from one background thread, handling one
 * connection at a time. For each connection the thread reads the request, records it, sends what
 * the script returns and then waits for the client to close. Tests read the records and counters
 * under the mutex or wait on the condition variable for them to change. The byte written to the
 * stop pipe is never read, so the pipe stays readable and ends each later wait as well. Holding
 * and trickling take effect only if set before the request reaches the point where they are looked
 * up.
 */
#include "net/RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vimbra::test {

// Takes what lies between the first and the last space: "GET /x HTTP/1.0" has them at 3 and 6,
// which gives "/x". With fewer than two spaces the result is empty.
std::string RawRequest::target() const {
    const std::string line = requestLine();
    const auto a = line.find(' ');
    const auto b = line.rfind(' ');
    return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
}

RawServer::RawServer(Script script) : script_(std::move(script)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname() then reports.
    addr.sin_port = 0;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::pipe(stopPipe_) != 0)
        throw std::runtime_error("RawServer cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread uses the socket and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

// The order matters: wake the thread, wait for it to end, and only then close the descriptors it
// polls.
RawServer::~RawServer() {
    const char byte = 1;
    (void)!::write(stopPipe_[1], &byte, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::vector<RawRequest> RawServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawServer::holdPrefix(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    hold_ = prefix;
}

void RawServer::trickle(std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    trickle_ = pause;
}

std::size_t RawServer::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

bool RawServer::waitForRequests(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

bool RawServer::waitForClosed(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return closed_ >= n; });
}

std::string RawServer::Answer(const std::string& statusLine, const std::string& headers,
                              const std::string& body) {
    return statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

void RawServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before accepting, so a stop wins over a waiting connection.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            {
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
            handle(fd);
            ::close(fd);
        }
    }
}

namespace {
// Reads more bytes into buf; false at the end of the stream or when the server stops.
bool ReadMore(int fd, int stopFd, std::string& buf) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents)
        return false;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
}
} // namespace

void RawServer::handle(int fd) {
    std::string buf;
    std::size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos)
        if (!ReadMore(fd, stopPipe_[0], buf))
            return;
    RawRequest req;
    req.head = buf.substr(0, end + 4);
    buf.erase(0, end + 4);
    std::string lower = req.head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t length = 0;
    // The searched text is 17 characters long, and std::stoul skips the space after it. The
    // leading line break keeps longer header names that end the same way from matching. Without
    // the header the body counts as empty.
    if (const auto p = lower.find("\r\ncontent-length:"); p != std::string::npos)
        length = std::stoul(lower.substr(p + 17));
    std::string hold;
    {
        std::lock_guard lock(mutex_);
        hold = hold_;
    }
    // A held request is recorded before its body is read, so its body stays empty. The thread then
    // waits for the stop, and no other connection is served meanwhile.
    if (!hold.empty() && req.target().rfind(hold, 0) == 0) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(req);
        }
        changed_.notify_all();
        pollfd stop{stopPipe_[0], POLLIN, 0};
        ::poll(&stop, 1, -1);
        return;
    }
    // If the client leaves early, the request is still recorded with the part that arrived.
    while (buf.size() < length)
        if (!ReadMore(fd, stopPipe_[0], buf))
            break;
    req.body = buf.substr(0, length);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
    }
    changed_.notify_all();
    // The script runs without the lock, so it may take its time or call the server's own methods.
    send(fd, script_(req));
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    std::string rest;
    // Ends when the client closes, when the server stops or after 1 MiB of further data.
    while (ReadMore(fd, stopPipe_[0], rest) && rest.size() < (1u << 20)) {
    }
    {
        std::lock_guard lock(mutex_);
        ++closed_;
    }
    changed_.notify_all();
}

void RawServer::send(int fd, const std::string& answer) {
    std::chrono::milliseconds pause;
    {
        std::lock_guard lock(mutex_);
        pause = trickle_;
    }
    // One byte at a time when trickling, otherwise the whole rest at once.
    const std::size_t piece = pause.count() > 0 ? 1 : answer.size();
    std::size_t sent = 0;
    while (sent < answer.size()) {
        if (pause.count() > 0) {
            // The pause ends early when the server stops.
            pollfd stop{stopPipe_[0], POLLIN, 0};
            if (::poll(&stop, 1, static_cast<int>(pause.count())) != 0)
                return;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the signal would
        // otherwise end the test process.
        const ssize_t n =
            ::send(fd, answer.data() + sent, std::min(piece, answer.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace vimbra::test
