#pragma once
#include "platform/ScreenGrabber.h"

#include <QRect>
#include <cstdint>
#include <functional>

namespace vimbra {

// Names one registered live picture; 0 is none.
using ThumbId = std::uint32_t;

// Draws live pictures of windows, each scaled into a rectangle of the target window with an
// opacity, over the target's black. A picture follows its window's changes until unregistered.
class ThumbnailRenderer {
public:
    virtual ~ThumbnailRenderer() = default;
    // Registers the window's picture (frame included); 0 when it cannot be had. It is not drawn
    // until updateThumbnail gives it a place.
    virtual ThumbId registerThumbnail(NativeWindow source) = 0;
    // Draws the picture scaled to `dest` (target coordinates) with opacity 0..255, the later
    // registered ones over the earlier ones.
    virtual void updateThumbnail(ThumbId id, const QRect& dest, std::uint8_t opacity) = 0;
    virtual void unregisterThumbnail(ThumbId id) = 0;
    // Called (later, from the event loop) when a registered window has gone for good.
    std::function<void(NativeWindow)> onSourceGone;
};

} // namespace vimbra
