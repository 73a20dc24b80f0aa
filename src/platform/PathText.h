#pragma once
// Rules for folder paths held as text: a folder path ends with the native separator.
#include <QString>

namespace vimbra {

// The native folder separator ("/" on Linux). Folder texts end with it.
inline constexpr QChar kFolderSeparator = QLatin1Char('/');

// The path unchanged if it is empty or already ends with the separator, else the path
// followed by one separator.
QString EnsureTrailingBackslash(const QString& path);

} // namespace vimbra
