#include "platform/linux/x11/NoX11Capture.h"

namespace vimbra {

QString UnavailableScreenGrabber::unavailableReason() const {
    return QStringLiteral("Screen captures need an X11 session");
}

} // namespace vimbra
