#include "imaging/FileSize.h"

#include "imaging/ImageError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimbra {

std::int64_t FileSizeOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const std::string name = path.toStdString();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ImageError(name + ": cannot open the file (" + std::strerror(errno) + ")");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        throw ImageError(name + ": the file is locked by another program");
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw ImageError(name + ": cannot measure the file (" + std::strerror(errno) + ")");
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace vimbra
