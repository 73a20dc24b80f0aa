/*
 * Opens a file for reading, refuses whatever is not a regular file, and returns the descriptor in
 * a handle that closes it on destruction.
 */
#include "imaging/RegularFile.h"

#include "imaging/ImageError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vimbra {

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle OpenRegularFile(const std::string& path, struct stat& st) {
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer; it is cleared below once
    // fstat has shown a regular file.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        throw ImageError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    if (::fstat(file.get(), &st) != 0)
        throw ImageError(path + ": cannot measure the file (" + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode))
        throw ImageError(path + ": not a regular file");
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw ImageError(path + ": cannot open the file (" + std::strerror(errno) + ")");
    return file;
}

} // namespace vimbra
