#include "app/upload/TempFolderFiles.h"

#include "imaging/ProcessResize.h"

#include <QFile>

namespace vimbra {

bool IsInTempFolder(const QString& path, const QString& tempFolder) {
    if (tempFolder.isEmpty() || path.isEmpty())
        return false;
    return LiesInFolder(path, tempFolder);
}

void RemoveIfInTempFolder(const QString& path, const QString& tempFolder) {
    if (IsInTempFolder(path, tempFolder))
        QFile::remove(path);
}

} // namespace vimbra
