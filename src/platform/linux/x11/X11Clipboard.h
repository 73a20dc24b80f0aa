#pragma once

namespace vimbra {

// Whether the program's windows are on X11 (Qt's xcb platform).
bool RunsOnX11();

// Whether a clipboard manager (the owner of the CLIPBOARD_MANAGER selection) runs on the
// program's X display; false when the program is not on X11.
bool X11ClipboardManagerRuns();

} // namespace vimbra
