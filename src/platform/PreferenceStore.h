#pragma once
#include <QString>
#include <optional>

namespace vimbra {

// The persistent preference store: one text value per key. Keys are "Control_Property" at the
// top level, or "Group/Name" for values of a group. Booleans are stored as "true"/"false" and
// numbers in decimal.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    // Writes pending values to disk.
    virtual void sync() = 0;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<int> intValue(const QString& key) const;
    void setBool(const QString& key, bool v) {
        setValue(key, v ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void setInt(const QString& key, int v) { setValue(key, QString::number(v)); }
};

} // namespace vimbra
