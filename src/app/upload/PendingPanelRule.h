#pragma once
#include <QString>

namespace vimbra {

// Only these pictures enter the pending list: the extension from the last dot of the name,
// lower-cased, is ".jpg", ".png", ".gif" or ".bmp" (so "photo.JPG" is taken, "photo.jpeg" not).
bool IsAcceptedUploadFile(const QString& path);

// The pending panel opens when a row arrives and there is more than one row, or when a file is
// already being handled (it will wait its turn). A single file while idle is taken at once by
// the next tick, so the panel stays closed.
bool PendingPanelWidens(bool panelShown, int rowCount, bool cycleBusy);

// After the tick took a file: the panel closes once the list is empty, unless the log panel is
// shown (the log spans the whole width).
bool PendingPanelNarrows(bool panelShown, int rowCount, bool logPanelShown);

} // namespace vimbra
