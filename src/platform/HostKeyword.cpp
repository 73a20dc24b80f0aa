#include "platform/HostKeyword.h"

#include <QUrl>

namespace vimbra {

namespace {
const QString kDestinationPrefix = QStringLiteral("destination=");
} // namespace

QString HostKeywordFor(const QString& hostOrDestination) {
    if (hostOrDestination == QLatin1String("vimbra") ||
        hostOrDestination == QLatin1String("korvel"))
        return hostOrDestination;
    return kDestinationPrefix + QString::fromLatin1(QUrl::toPercentEncoding(hostOrDestination));
}

std::optional<HostKeyword> ParseHostKeyword(const QString& word) {
    if (word == QLatin1String("vimbra"))
        return HostKeyword{0, {}};
    if (word == QLatin1String("korvel"))
        return HostKeyword{1, {}};
    if (!word.startsWith(kDestinationPrefix))
        return std::nullopt;
    const QString encoded = word.mid(kDestinationPrefix.size());
    // Only what HostKeywordFor writes: no quote, space or line break may stand in it.
    for (const QChar c : encoded)
        if (c.unicode() <= u' ' || c.unicode() >= 0x7f || c == u'"')
            return std::nullopt;
    const QString name = QUrl::fromPercentEncoding(encoded.toLatin1());
    if (name.isEmpty())
        return std::nullopt;
    return HostKeyword{-1, name};
}

} // namespace vimbra
