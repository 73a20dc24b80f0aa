/*
 * Splits a destination into a copy that can be written to a file and a compact JSON object of the
 * values taken out, and joins them again. Withholding and restoring walk the same table of value
 * lists and the same SecretSettings pairs, so both sides agree on the JSON keys. The placeholder
 * text is the only link between the halves: it marks what to fill, and the JSON supplies the value
 * by list and name.
 */
#include "hosts/destinations/Secrets.h"

#include "hosts/destinations/StorageSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace vimbra::destinations {

namespace {

// Ties a JSON key to the member list it stands for. Entries already kept are looked up by these
// keys, so changing one leaves its values unfound.
struct ValueList {
    const char* key;
    NamedValues Destination::*values;
};
constexpr std::array<ValueList, 3> kValueLists{{{"Parameters", &Destination::parameters},
                                                {"Headers", &Destination::headers},
                                                {"Arguments", &Destination::arguments}}};

// The request address with the secrets of its query and its password replaced; the address
// itself when it holds none.
QString AddressWithout(const QString& address) {
    QUrl url(address);
    if (!url.isValid())
        return address;
    bool withheld = false;
    if (!url.password().isEmpty()) {
        url.setPassword(kSecretPlaceholder);
        withheld = true;
    }
    QUrlQuery query(url);
    auto items = query.queryItems(QUrl::FullyDecoded);
    for (auto& [name, value] : items) {
        if (IsSecret(name, value)) {
            value = kSecretPlaceholder;
            withheld = true;
        }
    }
    // The original text is returned when nothing was withheld, because passing it through QUrl
    // could respell it and the caller takes any difference as a sign of a secret.
    if (!withheld)
        return address;
    query.setQueryItems(items);
    url.setQuery(query);
    return url.toString();
}

} // namespace

bool IsSecret(const QString& name, const QString& value) {
    if (value.isEmpty())
        return false;
    static const std::array<QLatin1String, 10> kWords{
        QLatin1String("auth"),     QLatin1String("key"),        QLatin1String("token"),
        QLatin1String("secret"),   QLatin1String("pass"),       QLatin1String("pwd"),
        QLatin1String("cookie"),   QLatin1String("credential"), QLatin1String("session"),
        QLatin1String("signature")};
    // Words match anywhere in the name, so "author" counts because of "auth". A needless match
    // costs little, as the value is put back on restoring.
    for (const QLatin1String word : kWords)
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    // Catches credentials under a harmless name: " bearer abc" counts after trimming, while the
    // bare word "Bearer" does not.
    const QString v = value.trimmed();
    return v.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive) ||
           v.startsWith(QLatin1String("Basic "), Qt::CaseInsensitive);
}

Withheld WithholdSecrets(const Destination& destination) {
    Withheld out{destination, {}};
    QJsonObject secrets;
    for (const ValueList& list : kValueLists) {
        QJsonArray taken;
        for (auto& [name, value] : out.kept.*list.values) {
            // A value that is already the placeholder is skipped; otherwise the placeholder itself
            // would be kept as if it were the secret.
            if (value == kSecretPlaceholder || !IsSecret(name, value))
                continue;
            // Pairs in an array, not members of an object, because a name may occur twice in a
            // list and both values must survive, in order.
            taken.append(QJsonArray{name, value});
            value = kSecretPlaceholder;
        }
        if (!taken.isEmpty())
            secrets.insert(QLatin1String(list.key), taken);
    }
    // A storage destination's password and secret, under the names SecretSettings gives them.
    for (auto& [key, value] : SecretSettings(out.kept.storage)) {
        // The pointers lead into out.kept, so writing through them changes the copy and leaves the
        // caller's destination alone.
        if (value->isEmpty() || *value == kSecretPlaceholder)
            continue;
        secrets.insert(QStringLiteral("Storage") + key, *value);
        *value = kSecretPlaceholder;
    }
    const QString address = AddressWithout(destination.requestUrl);
    if (address != destination.requestUrl) {
        // The whole original address is kept, not just the parts replaced, so restoring gives back
        // exactly the same text.
        secrets.insert(QLatin1String("RequestURL"), destination.requestUrl);
        out.kept.requestUrl = address;
    }
    // With nothing taken out the byte array stays empty instead of holding "{}";
    // SecretKeepingStore tests for that to decide whether an entry is needed.
    if (!secrets.isEmpty())
        out.secrets = QJsonDocument(secrets).toJson(QJsonDocument::Compact);
    return out;
}

bool HasPlaceholders(const Destination& destination) {
    // In an address the placeholder sits inside a longer text, hence contains here and equality
    // for the other values.
    if (destination.requestUrl.contains(kSecretPlaceholder))
        return true;
    // A copy, because SecretSettings hands out writable pointers and so needs a non-const object.
    StorageSettings storage = destination.storage;
    for (const auto& [key, value] : SecretSettings(storage))
        if (*value == kSecretPlaceholder)
            return true;
    for (const ValueList& list : kValueLists)
        for (const auto& pair : destination.*list.values)
            if (pair.second == kSecretPlaceholder)
                return true;
    return false;
}

bool RestoreSecrets(Destination& destination, const QByteArray& secrets, QString* error) {
    // Data that is not a JSON object gives an empty one here, so it shows up below as a missing
    // value for the first placeholder met.
    const QJsonObject o = QJsonDocument::fromJson(secrets).object();
    const auto missing = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("the secret service holds no value for %1 of %2")
                         .arg(what, destination.name);
        return false;
    };
    for (const ValueList& list : kValueLists) {
        QJsonArray kept = o.value(QLatin1String(list.key)).toArray();
        for (auto& [name, value] : destination.*list.values) {
            if (value != kSecretPlaceholder)
                continue;
            // The first value kept under the same name, in order.
            auto found = std::find_if(kept.begin(), kept.end(), [&name](const QJsonValue& v) {
                return v.toArray().at(0).toString() == name;
            });
            if (found == kept.end())
                return missing(QStringLiteral("\"%1\"").arg(name));
            value = (*found).toArray().at(1).toString();
            // Each kept value is used once. With two "token" headers kept as a and b, the first
            // placeholder takes a and the second then finds b.
            kept.erase(found);
        }
    }
    for (auto& [key, value] : SecretSettings(destination.storage)) {
        if (*value != kSecretPlaceholder)
            continue;
        const QJsonValue kept = o.value(QStringLiteral("Storage") + key);
        if (!kept.isString())
            return missing(QStringLiteral("the %1").arg(QString(key).toLower()));
        *value = kept.toString();
    }
    if (destination.requestUrl.contains(kSecretPlaceholder)) {
        const QJsonValue address = o.value(QLatin1String("RequestURL"));
        if (!address.isString())
            return missing(QStringLiteral("the request address"));
        // Replaces the address as a whole, including any edits made around the placeholder while
        // it was withheld.
        destination.requestUrl = address.toString();
    }
    return true;
}

} // namespace vimbra::destinations
