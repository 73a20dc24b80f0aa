#include "platform/linux/desktop/DesktopShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace vimbra {

bool DesktopShellOpen::openUrl(const QString& address) {
    if (!isWebAddress(address))
        return false;
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

bool DesktopShellOpen::openPath(const QString& path) {
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace vimbra
