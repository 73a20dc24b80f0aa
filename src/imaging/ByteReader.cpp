/*
 * Serves a picture's bytes at a given offset, from a file descriptor or from a block of memory,
 * behind one interface. Neither reader keeps a position of its own, so callers can read in any
 * order. A short count means the end of the bytes, and an offset past the end gives 0.
 */
#include "imaging/ByteReader.h"

#include "imaging/ImageError.h"
#include "imaging/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {
namespace {

class FileReader final : public ByteReader {
public:
    // Takes ownership of fd, which the destructor closes.
    FileReader(int fd, std::uint64_t size, std::string name)
        : fd_(fd), size_(size), name_(std::move(name)) {}
    ~FileReader() override { ::close(fd_); }
    // A copy would close the same descriptor twice.
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::uint64_t size() const override { return size_; }
    const std::string& name() const override { return name_; }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        // pread may return fewer bytes than asked for, so the loop goes on until n are read or the
        // end is reached; without it a short count would not prove the end.
        while (done < n) {
            const ssize_t got =
                ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                // A signal interrupted the call before it read a byte; try again.
                if (errno == EINTR)
                    continue;
                throw ImageError(name_ + ": cannot read the file (" + std::strerror(errno) + ")");
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int fd_;
    std::uint64_t size_;
    std::string name_;
};

class BufferReader final : public ByteReader {
public:
    BufferReader(const std::uint8_t* data, std::size_t size, std::string name)
        : data_(data), size_(size), name_(std::move(name)) {}
    std::uint64_t size() const override { return size_; }
    const std::string& name() const override { return name_; }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
        if (offset >= size_)
            return 0;
        // With size 100, offset 90 and n 64 this copies 10 bytes. The check above keeps the
        // subtraction from wrapping.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::memcpy(buffer, data_ + offset, count);
        return count;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::string name_;
};

} // namespace

std::unique_ptr<ByteReader> OpenFileReader(const std::string& path) {
    struct stat st {};
    FileHandle file = OpenRegularFile(path, st);
    return std::make_unique<FileReader>(file.release(), static_cast<std::uint64_t>(st.st_size),
                                        path);
}

std::unique_ptr<ByteReader> MemoryReader(const std::uint8_t* data, std::size_t size,
                                         std::string name) {
    return std::make_unique<BufferReader>(data, size, std::move(name));
}

} // namespace vimbra
