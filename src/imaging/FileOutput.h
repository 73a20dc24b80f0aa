#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimbra {

// A file written beside its final path under a fresh private name and renamed into place by
// commit(), so that a failure or a crash never leaves a half-written file where a good one stood.
// Without commit() the partial file is removed. Writes are buffered. Errors throw ImageError
// naming the final path.
class FileOutput {
public:
    explicit FileOutput(std::string path);
    ~FileOutput();
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void write(const void* data, std::size_t n);
    // Bytes written so far.
    std::uint64_t size() const { return written_; }
    // Flushes, closes and renames the file into place (replacing what was there).
    void commit();
    const std::string& path() const { return path_; }

private:
    void flush();
    [[noreturn]] void fail(const char* what);

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
};

} // namespace vimbra
