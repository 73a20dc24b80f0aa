#pragma once
#include "imaging/ProcessResize.h"

namespace vimbra {

class Preferences;

// The resizing and quality settings as the controls hold them now (SizeOriginal, Size800,
// Size1200, Size1600, SizeResizeIf, SizeResizeKB, QPNG, QJpeg100, QJpeg85, QLower, QSize).
// The width is the first of Size800, Size1200, Size1600 that is selected, else the original
// width; the quality is PNG when QPNG is selected, else JPEG 100 when QJpeg100 is, else JPEG 85.
ResizeSettings ReadResizeSettings(const Preferences& prefs);

} // namespace vimbra
