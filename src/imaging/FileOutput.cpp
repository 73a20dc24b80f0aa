/*
 * Writes a file under a temporary name in the target's folder and renames it into place at the
 * end. Bytes go from write() through the buffer to flush() and the descriptor; commit() flushes,
 * closes and renames, and the destructor removes what was not committed. While fd_ is open, the
 * temporary file is the destructor's to delete. The first output into a folder also deletes
 * partial files left by earlier runs, told apart by name, owner, time and lock.
 */
#include "imaging/FileOutput.h"

#include "imaging/ImageError.h"
#include "platform/RunStart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {
namespace {
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kPartSuffix[] = ".part";
constexpr std::size_t kPartSuffixLength = sizeof kPartSuffix - 1;
constexpr std::size_t kUniqueLength = 6; // the XXXXXX of mkostemp
static_assert(kPartSuffixLength + kUniqueLength == kPartialNameExtraBytes);

// Needs at least one character before the suffix. For a.jpg.partAb3xYz, 16 characters long, the
// suffix is looked for at 16 - 6 - 5 = 5.
bool IsPartName(const std::string& name) {
    if (name.size() <= kPartSuffixLength + kUniqueLength)
        return false;
    const std::size_t at = name.size() - kUniqueLength - kPartSuffixLength;
    if (name.compare(at, kPartSuffixLength, kPartSuffix) != 0)
        return false;
    for (std::size_t i = name.size() - kUniqueLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The first file written into a folder in this run clears what earlier runs left there.
void ClearFolderOnce(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleared;
    // Held during the clean-up as well, so a second thread cannot go on to create its file before
    // the folder has been cleared.
    const std::lock_guard<std::mutex> hold(mutex);
    if (cleared.insert(folder).second)
        RemoveStalePartFiles(folder);
}
} // namespace

int RemoveStalePartFiles(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!IsPartName(name))
            continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO with a matching name
        // from blocking the open.
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A live writer holds its partial file locked; a dead one's lock went with it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            WrittenBeforeThisRun(st.st_mtim) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

FileOutput::FileOutput(std::string path) : path_(std::move(path)) {
    ClearFolderOnce(FolderOf(path_));
    std::string pattern = path_ + kPartSuffix + std::string(kUniqueLength, 'X');
    // mkostemp replaces the X characters in pattern itself, which then holds the real name.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        fail("cannot create the file");
    tempPath_ = pattern;
    // Tells a later run's clean-up that this partial file has a live writer.
    (void)::flock(fd_, LOCK_EX | LOCK_NB);
    buffer_.reserve(kBufferSize);
}

FileOutput::~FileOutput() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
    }
}

void FileOutput::fail(const char* what) {
    // Building the message may change errno, so it is taken first.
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
        // With 65000 bytes held and 1000 to write, 536 fill the buffer, it is flushed, and the
        // other 464 start the next one.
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
    // Cleared before the close, so the destructor does not close the descriptor a second time;
    // from here on the failure paths unlink the file themselves.
    fd_ = -1;
    if (::close(fd) != 0) {
        ::unlink(tempPath_.c_str());
        fail("cannot write the file");
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        // unlink may change errno, which fail() reports.
        const int err = errno;
        ::unlink(tempPath_.c_str());
        errno = err;
        fail("cannot replace the file");
    }
}

} // namespace vimbra
