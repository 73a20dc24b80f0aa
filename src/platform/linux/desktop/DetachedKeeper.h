#pragma once
#include "platform/UniqueFd.h"

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vimbra {

// Starts `program` with `arguments` in a session of its own, detached from the caller's terminal
// and standard streams, writes `input` to its standard input and waits at most `timeout` for it
// to print `ready` on its standard output. A program that ends or stays silent meanwhile is
// stopped and the reason is put into `error`. On success the program runs on after the caller
// has ended.
bool StartDetachedAndWaitReady(const std::string& program,
                               const std::vector<std::string>& arguments, std::string_view input,
                               std::string_view ready, std::chrono::milliseconds timeout,
                               std::string& error);

// For a program that puts itself in the background once it is ready (it forks, and the process
// started here ends with status 0, as wl-copy does): starts it as above with standard output on
// /dev/null, writes `input` to its standard input and waits at most `timeout` for that end.
// False, with the reason in `error`, when it fails, ends otherwise or takes longer (then it is
// stopped).
bool StartSelfDetaching(const std::string& program, const std::vector<std::string>& arguments,
                        std::string_view input, std::chrono::milliseconds timeout,
                        std::string& error);

// One start of such a program, in steps that a caller's event loop can drive without blocking:
// spawn() starts it, feed() writes what it takes of its input while inputFd() is writable, and
// once exitFd() is readable reap() tells whether it went into the background. finish() instead
// waits for all that up to a deadline. A start still under way when this goes is stopped.
class SelfDetachingStart {
public:
    using Clock = std::chrono::steady_clock;

    SelfDetachingStart() = default;
    ~SelfDetachingStart();
    SelfDetachingStart(const SelfDetachingStart&) = delete;
    SelfDetachingStart& operator=(const SelfDetachingStart&) = delete;

    bool spawn(const std::string& program, const std::vector<std::string>& arguments,
               std::string input, std::string& error);
    // The descriptor to write the input to; -1 once all of it has been written.
    int inputFd() const { return input_.get(); }
    // Readable once the program has ended.
    int exitFd() const { return exited_.get(); }
    bool running() const { return pid_ > 0; }
    // Writes what the program takes now; false (and why in `error`) when it takes no more.
    bool feed(std::string& error);
    // After the end: true where it ended with status 0, else false and why.
    bool reap(std::string& error);
    // Feeds and waits for the end until `deadline`, then reaps.
    bool finish(Clock::time_point deadline, std::string& error);
    // Kills the program; `why` is put into `error` with its name.
    bool stop(const std::string& why, std::string& error);

private:
    std::string program_;
    std::string rest_; // input not written yet
    UniqueFd input_;
    UniqueFd exited_;
    pid_t pid_ = -1;
};

} // namespace vimbra
