#pragma once
#include <cstddef>
#include <string_view>

namespace vimbra {

// How the program hands clipboard text to vimbra-clipkeep, the small process that keeps serving it
// on X11 after the program has ended: the program writes the text (UTF-8) to the keeper's
// standard input and closes it; the keeper prints kClipKeeperReady on its standard output once it
// owns the clipboard, and serves the text until another program takes the clipboard.
inline constexpr std::string_view kClipKeeperProgram = "vimbra-clipkeep";
inline constexpr std::string_view kClipKeeperReady = "owned\n";

// Kept text fits one property change on any X server, so no incremental transfer is needed.
inline constexpr std::size_t kClipKeeperMaxBytes = 64 * 1024;

} // namespace vimbra
