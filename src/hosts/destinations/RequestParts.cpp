#include "hosts/destinations/RequestParts.h"

#include "hosts/WebAddress.h"

#include <QUrl>

namespace vimbra::destinations {

namespace {

std::optional<QString> FillOne(const Destination& d, const QString& text, const QString& what,
                               const TemplateInput& input, QString* error) {
    QString why;
    const auto parsed = Template::Parse(text, d.syntax, d.regexList, &why);
    if (parsed && !parsed->readsAnswer())
        return parsed->fill(input);
    if (error)
        *error = parsed ? QStringLiteral("%1 reads the host's answer, which is not there before "
                                         "the request")
                              .arg(what)
                        : QStringLiteral("%1: %2").arg(what, why);
    return std::nullopt;
}

} // namespace

std::optional<RequestParts> FillRequest(const Destination& d, const QString& fileName,
                                        QString* error) {
    const TemplateInput input{fileName, nullptr};
    RequestParts parts;
    const auto address = FillOne(d, d.requestUrl, QStringLiteral("RequestURL"), input, error);
    if (!address)
        return std::nullopt;
    QByteArray query;
    for (const auto& [name, value] : d.parameters) {
        const auto filled =
            FillOne(d, value, QStringLiteral("the parameter \"%1\"").arg(name), input, error);
        if (!filled)
            return std::nullopt;
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(*filled);
    }
    parts.address = address->trimmed();
    if (!query.isEmpty())
        parts.address +=
            (parts.address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
            QString::fromLatin1(query);
    if (!IsWebAddress(parts.address)) {
        if (error)
            // Without its query and user part, which may hold tokens.
            *error = QStringLiteral("the request address \"%1\" is not an http or https address")
                         .arg(QUrl(parts.address)
                                  .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery)
                                  .toString());
        return std::nullopt;
    }
    for (const auto& [name, value] : d.headers) {
        const auto filled =
            FillOne(d, value, QStringLiteral("the header \"%1\"").arg(name), input, error);
        if (!filled)
            return std::nullopt;
        parts.headers.append({name.toUtf8(), filled->toUtf8()});
    }
    for (const auto& [name, value] : d.arguments) {
        const auto filled =
            FillOne(d, value, QStringLiteral("the field \"%1\"").arg(name), input, error);
        if (!filled)
            return std::nullopt;
        parts.fields.append({name.toUtf8(), filled->toUtf8()});
    }
    return parts;
}

} // namespace vimbra::destinations
