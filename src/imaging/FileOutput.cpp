#include "imaging/FileOutput.h"

#include "imaging/ImageError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vimbra {
namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

FileOutput::FileOutput(std::string path) : path_(std::move(path)) {
    std::string pattern = path_ + ".partXXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        fail("cannot create the file");
    tempPath_ = pattern;
    buffer_.reserve(kBufferSize);
}

FileOutput::~FileOutput() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
    }
}

void FileOutput::fail(const char* what) {
    const int err = errno;
    throw ImageError(path_ + ": " + what + " (" + std::strerror(err) + ")");
}

void FileOutput::flush() {
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write the file");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void FileOutput::write(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    written_ += n;
    while (n > 0) {
        const std::size_t room = kBufferSize - buffer_.size();
        const std::size_t take = n < room ? n : room;
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        if (buffer_.size() == kBufferSize)
            flush();
    }
}

void FileOutput::commit() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        ::unlink(tempPath_.c_str());
        fail("cannot write the file");
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath_.c_str());
        errno = err;
        fail("cannot replace the file");
    }
}

} // namespace vimbra
