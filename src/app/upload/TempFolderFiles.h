#pragma once
#include <QString>

namespace vimbra {

// Files of the program's own temporary folder: only the folder that directly holds the file
// counts (letter case ignored), never a sub-folder, and nothing counts when there is no such
// folder. A user's own file is never in it.
bool IsInTempFolder(const QString& path, const QString& tempFolder);

// Removes a file the upload is done with when it lies in the temporary folder (a prepared copy,
// a capture, a picture chosen from there). Other files are left alone.
void RemoveIfInTempFolder(const QString& path, const QString& tempFolder);

} // namespace vimbra
