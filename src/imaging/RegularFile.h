#pragma once
#include <string>
#include <sys/stat.h>

namespace vimbra {

// An open file descriptor, closed when its owner goes.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens a regular file for reading and fills `st` with its status. Opening never waits: a named
// pipe without a writer or a device would block a plain open, so the file is opened
// non-blocking and checked before anything is read. Anything but a regular file is refused.
// Throws ImageError naming the file.
FileHandle OpenRegularFile(const std::string& path, struct stat& st);

} // namespace vimbra
