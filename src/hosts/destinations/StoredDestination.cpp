#include "hosts/destinations/StoredDestination.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vimbra::destinations {

QByteArray StoredDestination(const Destination& d) {
    if (d.kind == DestinationKind::Http)
        return StoredSxcu(d);
    QJsonObject o;
    o.insert(QLatin1String("Name"), d.name);
    o.insert(QLatin1String("Kind"), KindName(d.kind));
    o.insert(QLatin1String("Storage"), StorageObject(d.storage));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

ImportResult ReadStoredDestination(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonValue kindValue = doc.object().value(QLatin1String("Kind"));
    if (!doc.isObject() || kindValue.isUndefined())
        return ParseSxcu(json);
    ImportResult out;
    const auto kind = KindFromName(kindValue.toString());
    if (!kind || *kind == DestinationKind::Http) {
        out.reason = QStringLiteral("unknown kind of destination \"%1\"").arg(kindValue.toString());
        return out;
    }
    Destination d;
    d.kind = *kind;
    d.name = doc.object().value(QLatin1String("Name")).toString();
    if (d.name.isEmpty()) {
        out.reason = QStringLiteral("the destination has no name");
        return out;
    }
    auto storage =
        ReadStorage(*kind, doc.object().value(QLatin1String("Storage")).toObject(), &out.reason);
    if (!storage)
        return out;
    d.storage = std::move(*storage);
    out.destination = std::move(d);
    return out;
}

} // namespace vimbra::destinations
