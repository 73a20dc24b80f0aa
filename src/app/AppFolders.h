#pragma once
#include <QString>

namespace vimbra {

class Dialogs;

struct AppFolderPaths {
    QString AppDataFolder;
    QString CapturesFolder;
};

// The program's folders from the user's application-data folder: "<data>/Vimbra Uploader/" and
// its "Captures/". An empty data folder gives the relative "Vimbra Uploader/".
AppFolderPaths MakeAppFolderPaths(const QString& appDataPath);

// Creates both folders when missing (one level each). A folder that cannot be made is reported
// in a message box and start-up goes on.
void CreateAppFolders(const AppFolderPaths& folders, Dialogs& dialogs);

} // namespace vimbra
