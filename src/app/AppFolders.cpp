/*
 * Derives the program's two folder paths from one base path and creates them on disk, parent
 * before child, since each is made one level at a time.
 */
#include "app/AppFolders.h"

#include "platform/Dialogs.h"
#include "platform/PathText.h"

#include <QDir>
#include <QFileInfo>

namespace vimbra {

AppFolderPaths MakeAppFolderPaths(const QString& appDataPath) {
    AppFolderPaths f;
    f.AppDataFolder =
        EnsureTrailingBackslash(appDataPath) + QStringLiteral("Vimbra Uploader") + kFolderSeparator;
    f.CapturesFolder = f.AppDataFolder + QStringLiteral("Captures") + kFolderSeparator;
    return f;
}

namespace {
bool MakeFolder(const QString& folder) {
    QDir dir;
    // The existence check comes first because mkdir also returns false for a folder that is
    // already there.
    return dir.exists(folder) || dir.mkdir(folder);
}
} // namespace

void CreateAppFolders(const AppFolderPaths& folders, Dialogs& dialogs) {
    // A fresh account may not have its data home yet; the desktop's rules say to create it.
    const QString dataHome = QFileInfo(QDir::cleanPath(folders.AppDataFolder)).path();
    // An empty base path gives "Vimbra Uploader/", whose parent is ".", so this step is skipped
    // and the folder is made in the working directory.
    if (QDir::isAbsolutePath(dataHome))
        QDir().mkpath(dataHome);
    if (!MakeFolder(folders.AppDataFolder))
        dialogs.showMessage(QStringLiteral("Critical error: couldn't create AppData folder"),
                            Dialogs::Kind::Error);
    // Has to follow the parent's creation, because mkdir makes no missing parents; if the parent
    // failed, this normally fails too and a second message appears.
    if (!MakeFolder(folders.CapturesFolder))
        dialogs.showMessage(
            QStringLiteral("Critical error: couldn't create AppData\\Captures folder"),
            Dialogs::Kind::Error);
}

} // namespace vimbra
