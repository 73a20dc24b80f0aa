#pragma once
// The desktop portal's screenshot: the desktop takes the picture (asking the user first where it
// wants to) and hands it over as a file, which is read and removed.
#include "platform/linux/portal/PortalRequest.h"

#include <QImage>
#include <QPointer>

namespace vimbra {

struct PortalPicture {
    PortalAnswer::Outcome outcome = PortalAnswer::Outcome::Failed;
    QImage image;  // set on Success
    QString error; // why not, in words for the user (empty when cancelled)
};

// Reads the picture a portal answer names by its "uri" and removes the file; only local files.
PortalPicture ReadPortalPicture(const PortalAnswer& answer);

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
