#pragma once
// The desktop portal's screenshot: the desktop takes the picture (asking the user first where it
// wants to) and hands it over as a file, which is read, and removed where the desktop made it for
// this request.
#include "platform/linux/portal/PortalRequest.h"

#include <QImage>
#include <QPointer>

#include <ctime>

namespace vimbra {

struct PortalPicture {
    PortalAnswer::Outcome outcome = PortalAnswer::Outcome::Failed;
    QImage image;  // set on Success
    QString error; // why not, in words for the user (empty when cancelled)
};

// Reads the picture a portal answer names by its "uri"; only local files. The file is removed
// only where it is what the desktop made for a request sent at `requestSent` (CLOCK_REALTIME):
// a plain file of this user, made since, reached through no symbolic link. Any other file the
// answer names (a user's own picture, say) is read and left alone.
PortalPicture ReadPortalPicture(const PortalAnswer& answer, timespec requestSent);

// Largest screenshot read: the bound of the program's own picture decoders.
inline constexpr qint64 kMaxScreenshotPixels = 100'000'000;
inline constexpr int kMaxScreenshotSide = 32767;

class PortalScreenshot {
public:
    explicit PortalScreenshot(QDBusConnection bus,
                              QString service = QString::fromLatin1(kPortalService));
    // The whole desktop as it is now (interactive false), or what the user picks in the
    // desktop's own dialog (a window, an area; interactive true).
    PortalPicture take(bool interactive);
    // Ends a take() that waits; it returns as cancelled.
    void cancel();

private:
    QDBusConnection bus_;
    QString service_;
    QPointer<PortalRequest> pending_;
};

} // namespace vimbra
