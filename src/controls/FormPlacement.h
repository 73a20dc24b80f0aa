#pragma once
// The stored screen position of a window: "<Name>_Left" and "<Name>_Top" in the preference
// store, the outer top-left corner in decimal.
#include <QString>

class QWidget;

namespace vimbra {

class PreferenceStore;

// Moves the window to its stored position and answers true. Without a stored position, or when
// the stored one would put the window off every screen, the window stays where it is and the
// answer is false. A stored position that leaves the title bar (the strip along the top edge of
// the frame) off the screens' work areas, in height or in all but a small part of its width, is
// moved the least distance that puts its full height and enough of its width on one screen.
bool RestorePlacement(QWidget& window, const PreferenceStore& store, const QString& name);
void SavePlacement(const QWidget& window, PreferenceStore& store, const QString& name);
// Centres the window (by its current size) on the primary screen's work area.
void CentreOnScreen(QWidget& window);

} // namespace vimbra
