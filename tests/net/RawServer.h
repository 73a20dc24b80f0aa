#pragma once
// A bare HTTP listener on 127.0.0.1 for tests that need the exact bytes a client sends: it
// records every request as received and answers with whatever the script returns, then closes
// the connection.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vimbra::test {

struct RawRequest {
    std::string head; // request line and headers, through the empty line
    std::string body;
    std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
    std::string target() const; // the request target of the request line
};

class RawServer {
public:
    // The script: the full response bytes for a request; an empty answer closes the connection
    // without a word.
    using Script = std::function<std::string(const RawRequest&)>;
    explicit RawServer(Script script);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<RawRequest> requests() const;

    // When set, a request whose target starts with this prefix is held: its head is recorded,
    // its body is not read and no answer is sent until the server stops.
    void holdPrefix(const std::string& prefix);

    // When set, answers go out one byte at a time with this pause before each byte.
    void trickle(std::chrono::milliseconds pause);

    // Connections accepted so far, whatever was sent on them.
    std::size_t accepted() const;
    // Wait (at most `limit`) until n requests were recorded, or until n connections were
    // closed by the client after their answer; false when the time ran out.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool waitForClosed(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20));

    // An answer with the given status line, extra header lines (each ending in CRLF) and body.
    static std::string Answer(const std::string& statusLine, const std::string& headers,
                              const std::string& body);

private:
    void serve();
    void handle(int fd);
    void send(int fd, const std::string& answer);
    Script script_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RawRequest> requests_;
    std::string hold_;
    std::chrono::milliseconds trickle_{0};
    std::size_t accepted_ = 0;
    std::size_t closed_ = 0;
};

} // namespace vimbra::test
