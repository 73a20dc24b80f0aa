#include "net/RequestBody.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    close();
}

void ReadOnlyFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool ReadOnlyFile::open(const QString& path, QString* error) {
    close();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void SegmentedBody::addBytes(const QByteArray& bytes) {
    Segment s;
    s.bytes = bytes;
    s.length = static_cast<std::uint64_t>(bytes.size());
    size_ += s.length;
    segments_.push_back(std::move(s));
}

bool SegmentedBody::addFile(const QString& path, QString* error) {
    Segment s;
    if (!s.file.open(path, error))
        return false;
    s.isFile = true;
    s.length = s.file.size();
    size_ += s.length;
    segments_.push_back(std::move(s));
    return true;
}

std::int64_t SegmentedBody::read(char* buffer, std::size_t max) {
    std::size_t filled = 0;
    while (filled < max && index_ < segments_.size()) {
        Segment& s = segments_[index_];
        const std::uint64_t left = s.length - offset_;
        if (left == 0) {
            ++index_;
            offset_ = 0;
            continue;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, max - filled));
        if (s.isFile) {
            const ssize_t got =
                ::pread(s.file.fd(), buffer + filled, want, static_cast<off_t>(offset_));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return -1; // read error, or the file shrank since its size was taken
            offset_ += static_cast<std::uint64_t>(got);
            filled += static_cast<std::size_t>(got);
        } else {
            std::memcpy(buffer + filled, s.bytes.constData() + offset_, want);
            offset_ += want;
            filled += want;
        }
    }
    return static_cast<std::int64_t>(filled);
}

bool SegmentedBody::rewind() {
    index_ = 0;
    offset_ = 0;
    return true;
}

} // namespace vimbra
