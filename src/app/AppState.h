#pragma once
#include <QString>

namespace vimbra {

// State the main window shares with the rest of the program. Everything starts empty, false or 0.
struct AppState {
    bool ExtraInstanceFlag = false; // another instance holds the single-instance lock
    QString AppDataFolder;          // ends with the separator
    QString CapturesFolder;         // ends with the separator
    bool TaskbarProgressAvailable = false;
    bool UploadInProgress = false;
    QString LastUploadUrl;
    QString LogSourceName;
    QString CropCapturePath;
    unsigned long PickedWindow = 0; // X11 window id, 0 when none
    QByteArray CookieText;
};

} // namespace vimbra
