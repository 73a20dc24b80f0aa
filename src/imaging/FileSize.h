#pragma once
#include <QString>
#include <cstdint>

namespace vimbra {

// A file's size in bytes. The file is opened for reading, with a shared lock so that a writer
// holding an exclusive lock shuts us out. Throws ImageError naming the file when it cannot be
// opened or measured.
std::int64_t FileSizeOf(const QString& path);

} // namespace vimbra
