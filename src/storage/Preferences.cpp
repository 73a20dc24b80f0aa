#include "storage/Preferences.h"

#include "platform/PreferenceStore.h"
#include "storage/PreferenceTable.h"

namespace vimbra {

bool StoredPreferences::isChecked(const QString& control) const {
    const PrefDef* def = FindPreference(control);
    if (def == nullptr || def->kind == PrefKind::Text)
        return false;
    if (const auto v = store_.boolValue(StoredName(*def)))
        return *v;
    return QLatin1String(def->laidOut) == QLatin1String("true");
}

QString StoredPreferences::text(const QString& control) const {
    const PrefDef* def = FindPreference(control);
    if (def == nullptr || def->kind != PrefKind::Text)
        return {};
    if (const auto v = store_.value(StoredName(*def)))
        return *v;
    return QLatin1String(def->laidOut);
}

} // namespace vimbra
