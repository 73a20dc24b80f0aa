#include "platform/linux/desktop/DetachedKeeper.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace vimbra {

namespace {

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attr_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events`; false when the deadline passes first.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the following read or write reports the error
    }
}

std::string ErrorText(int code) {
    return std::strerror(code);
}

// Starts `program` in a session of its own with `io` as its standard input (and its standard
// output where `outputToo`, /dev/null otherwise) and nothing else of ours inherited.
pid_t SpawnDetached(const std::string& program, const std::vector<std::string>& arguments, int io,
                    bool outputToo, std::string& error) {
    FileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), io, STDIN_FILENO);
    if (outputToo)
        posix_spawn_file_actions_adddup2(actions.get(), io, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
    // A session of its own: no terminal hang-up or keyboard interrupt reaches it.
    SpawnAttributes attr;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(attr.get(), &noSignals);
    posix_spawnattr_setsigdefault(attr.get(), &defaults);
    posix_spawnattr_setflags(attr.get(),
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, program.c_str(), actions.get(), attr.get(), argv.data(), environ);
    if (rc != 0) {
        error = program + ": " + ErrorText(rc);
        return -1;
    }
    return pid;
}

// Writes all of `input` to `fd` (non-blocking) and closes the writing side; false with the reason
// when the reader stops reading or the deadline passes.
bool SendAll(int fd, std::string_view input, Clock::time_point deadline, std::string& why) {
    while (!input.empty()) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
            why = "did not take its input in time";
            return false;
        }
        const ssize_t n = send(fd, input.data(), input.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            why = errno == EPIPE || errno == ECONNRESET ? "ended without reporting"
                                                        : "input not taken: " + ErrorText(errno);
            return false;
        }
        input.remove_prefix(static_cast<std::size_t>(n));
    }
    shutdown(fd, SHUT_WR);
    return true;
}

// Starts the program detached with one end of a new socket pair for its input (and its output
// where it reports on it); `ours` gets the other end. The process id, or -1 (and why in `error`).
pid_t SpawnOnSocket(const std::string& program, const std::vector<std::string>& arguments,
                    bool reports, UniqueFd& ours, std::string& error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = "socketpair: " + ErrorText(errno);
        return -1;
    }
    ours = UniqueFd(pair[0]);
    const UniqueFd theirs(pair[1]);
    return SpawnDetached(program, arguments, theirs.get(), reports, error);
}

} // namespace

bool StartDetachedAndWaitReady(const std::string& program,
                               const std::vector<std::string>& arguments, std::string_view input,
                               std::string_view ready, std::chrono::milliseconds timeout,
                               std::string& error) {
    // The program reads from and reports on one socket; nothing else of ours is inherited.
    UniqueFd ours;
    const pid_t pid = SpawnOnSocket(program, arguments, true, ours, error);
    if (pid < 0)
        return false;

    const auto stop = [&](std::string why) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        error = program + ": " + why;
        return false;
    };
    const Clock::time_point deadline = Clock::now() + timeout;
    fcntl(ours.get(), F_SETFL, O_NONBLOCK);

    std::string why;
    if (!SendAll(ours.get(), input, deadline, why))
        return stop(why);

    std::string answer;
    while (answer.size() < ready.size()) {
        if (!WaitFor(ours.get(), POLLIN, deadline))
            return stop("did not report in time");
        char buffer[64];
        const std::size_t want = std::min(sizeof buffer, ready.size() - answer.size());
        const ssize_t n = recv(ours.get(), buffer, want, 0);
        // A program that ends without reading all its input resets the connection.
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return stop("ended without reporting");
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return stop("no report: " + ErrorText(errno));
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    if (answer != ready)
        return stop("reported something unexpected");
    return true;
}

bool StartSelfDetaching(const std::string& program, const std::vector<std::string>& arguments,
                        std::string_view input, std::chrono::milliseconds timeout,
                        std::string& error) {
    SelfDetachingStart start;
    return start.spawn(program, arguments, std::string(input), error) &&
           start.finish(Clock::now() + timeout, error);
}

SelfDetachingStart::~SelfDetachingStart() {
    if (running()) {
        std::string ignored;
        stop("was not started in time", ignored);
    }
}

bool SelfDetachingStart::spawn(const std::string& program,
                               const std::vector<std::string>& arguments, std::string input,
                               std::string& error) {
    program_ = program;
    rest_ = std::move(input);
    pid_ = SpawnOnSocket(program, arguments, false, input_, error);
    if (pid_ < 0)
        return false;
    // Its end is watched through a descriptor, so that a wait keeps a deadline and an event loop
    // can watch it.
    exited_ = UniqueFd(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    if (!exited_.valid())
        return stop("cannot be watched: " + ErrorText(errno), error);
    fcntl(input_.get(), F_SETFL, O_NONBLOCK);
    return feed(error);
}

bool SelfDetachingStart::feed(std::string& error) {
    while (input_.valid() && !rest_.empty()) {
        const ssize_t n = send(input_.get(), rest_.data(), rest_.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return true; // the rest when it takes more
            return stop(errno == EPIPE || errno == ECONNRESET
                            ? "ended without reporting"
                            : "input not taken: " + ErrorText(errno),
                        error);
        }
        rest_.erase(0, static_cast<std::size_t>(n));
    }
    // All written: the end of its input.
    input_.reset();
    return true;
}

bool SelfDetachingStart::reap(std::string& error) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    input_.reset();
    exited_.reset();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = program_ + ": " +
                (WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                   : std::string("was killed"));
        return false;
    }
    return true;
}

bool SelfDetachingStart::finish(Clock::time_point deadline, std::string& error) {
    if (!running())
        return false;
    while (input_.valid()) {
        if (!WaitFor(input_.get(), POLLOUT, deadline))
            return stop("did not take its input in time", error);
        if (!feed(error))
            return false;
    }
    if (!WaitFor(exited_.get(), POLLIN, deadline))
        return stop("did not finish starting in time", error);
    return reap(error);
}

bool SelfDetachingStart::stop(const std::string& why, std::string& error) {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    input_.reset();
    exited_.reset();
    error = program_ + ": " + why;
    return false;
}

} // namespace vimbra
