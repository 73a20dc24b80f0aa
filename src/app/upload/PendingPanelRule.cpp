#include "app/upload/PendingPanelRule.h"

#include "platform/PathText.h"

namespace vimbra {

bool IsAcceptedUploadFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(kFolderSeparator) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".png") ||
           ext == QLatin1String(".gif") || ext == QLatin1String(".bmp");
}

bool PendingPanelWidens(bool panelShown, int rowCount, bool cycleBusy) {
    return !panelShown && rowCount >= 1 && (cycleBusy || rowCount != 1);
}

bool PendingPanelNarrows(bool panelShown, int rowCount, bool logPanelShown) {
    return panelShown && rowCount == 0 && !logPanelShown;
}

} // namespace vimbra
