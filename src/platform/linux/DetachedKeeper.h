#pragma once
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

} // namespace vimbra
