#pragma once
#include "platform/ThumbnailRenderer.h"

#include <QSize>
#include <memory>

namespace vimbra {

// Live pictures of windows drawn into `target` (a native window of ours of the given size in
// device pixels, which on a scaled desktop is not its size in the toolkit's points) on a
// private X connection: Composite names each window's pixmap, Damage tells when it changed, and
// RENDER scales it into its rectangle with its opacity. Null when the display lacks any of them.
std::unique_ptr<ThumbnailRenderer> MakeX11Thumbnails(NativeWindow target, QSize size);

// For benchmarks: draws everything due now and returns once the server has drawn it; the number
// of frames drawn so far. No-ops for renderers that are not X11 ones.
void PaintX11ThumbnailsNow(ThumbnailRenderer& renderer);
int X11ThumbnailFrames(const ThumbnailRenderer& renderer);

} // namespace vimbra
