#include "platform/PreferenceStore.h"

namespace vimbra {

std::optional<bool> PreferenceStore::boolValue(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    const QString t = v->trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    return std::nullopt; // unreadable: the caller keeps the laid-out state
}

std::optional<int> PreferenceStore::intValue(const QString& key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace vimbra
