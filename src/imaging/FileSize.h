#pragma once
#include "imaging/ImageError.h"

#include <QString>
#include <cstdint>
#include <string>

namespace vimbra {

// A file's size in bytes. The file is opened for reading, with a shared lock so that a writer
// holding an exclusive lock shuts us out. Throws ImageError naming the file when it is not a
// regular file or cannot be opened, locked or measured.
std::int64_t FileSizeOf(const QString& path);

// The error for a lock that could not be taken: only EWOULDBLOCK means that another program
// holds the file; any other error is named as the system names it.
ImageError LockFailure(const std::string& name, int error);

} // namespace vimbra
