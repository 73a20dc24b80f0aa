#include "hosts/WebAddress.h"

#include <QUrl>

#include <algorithm>

namespace vimbra {

bool IsWebAddress(const QString& address) {
    // No control characters and no Unicode line breaks: the address must stay one line wherever
    // it is printed, copied or written.
    const bool oneLine = std::none_of(address.begin(), address.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
    });
    if (!oneLine)
        return false;
    const QUrl url(address);
    const QString scheme = url.scheme(); // lower-cased by QUrl
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace vimbra
