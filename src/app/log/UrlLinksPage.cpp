/*
 * Joins one HTML link per row, in the order given, and returns the page as UTF-8 bytes.
 */
#include "app/log/UrlLinksPage.h"

#include "platform/ShellOpen.h"

namespace vimbra {

QByteArray UrlLinksPage(const std::vector<UrlLink>& links) {
    QString page;
    for (const UrlLink& link : links) {
        // Double quotes are escaped too, so an address cannot end the href attribute early.
        const QString shown = link.address.toHtmlEscaped();
        const QString target = ShellOpen::isWebAddress(link.address) ? shown : QString();
        page += QStringLiteral("<a href=\"") + target + QStringLiteral("\">") + shown +
                QStringLiteral(" (") + link.comment.toHtmlEscaped() +
                QStringLiteral(")</a><p>\r\n");
    }
    return page.toUtf8();
}

} // namespace vimbra
