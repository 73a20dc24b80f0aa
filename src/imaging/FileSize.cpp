/*
 * Measures a file through an open descriptor while holding a shared lock, and words the error when
 * the lock cannot be had.
 */
#include "imaging/FileSize.h"

#include "imaging/ImageError.h"
#include "imaging/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>

namespace vimbra {

ImageError LockFailure(const std::string& name, int error) {
    if (error == EWOULDBLOCK)
        return ImageError(name + ": the file is locked by another program");
    return ImageError(name + ": cannot lock the file (" + std::strerror(error) + ")");
}

std::int64_t FileSizeOf(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat st {};
    const FileHandle file = OpenRegularFile(name, st);
    // LOCK_NB fails at once instead of waiting for a writer.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0)
        throw LockFailure(name, errno);
    // Measured again under the lock: a writer may have changed the size since the file was opened.
    if (::fstat(file.get(), &st) != 0)
        throw ImageError(name + ": cannot measure the file (" + std::strerror(errno) + ")");
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace vimbra
