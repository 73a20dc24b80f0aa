#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace vimbra {

struct UrlLink {
    QString address;
    QString comment;
};

// The page of links built from the log: one line per row, "<a href="address">address (comment)
// </a><p>" followed by CR LF, with no header or footer. Address and comment are escaped for HTML
// so the page shows them exactly as they are; an address that is not http or https is shown but
// gets an empty link target, so a hostile address cannot become a script link.
QByteArray UrlLinksPage(const std::vector<UrlLink>& links);

} // namespace vimbra
