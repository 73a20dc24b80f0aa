#pragma once
#include <cstddef>
#include <string_view>

namespace vimbra {

// How the program hands clipboard text to vimbra-clipkeep, the small process that keeps serving it
// on X11 after the program has ended: the program starts it with kClipKeeperDisplayOption and the
// name of its own X display, writes the text (UTF-8) to the keeper's standard input and closes
// it; the keeper prints kClipKeeperReady on its standard output once it owns the clipboard on that
// display, and serves the text until another program takes the clipboard.
inline constexpr std::string_view kClipKeeperProgram = "vimbra-clipkeep";
inline constexpr std::string_view kClipKeeperDisplayOption = "--display";
inline constexpr std::string_view kClipKeeperReady = "owned\n";

// The most text kept, in UTF-8 bytes. The keeper serves text of any size (in chunks where one
// property change cannot carry it); this bounds what it holds in memory, a copy for each paste
// going on.
inline constexpr std::size_t kClipKeeperMaxBytes = std::size_t{16} * 1024 * 1024;

} // namespace vimbra
