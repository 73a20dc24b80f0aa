#include "platform/linux/desktop/HelperProgram.h"

#include <QDir>
#include <QFileInfo>

namespace vimbra {

QString HelperProgramPath(const QString& programFolder, const QString& name) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral(VIMBRA_HELPERS_FROM_BIN "/") + name));
    return QFileInfo(installed).isExecutable() ? installed : beside;
}

} // namespace vimbra
