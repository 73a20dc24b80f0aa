#include "platform/linux/SettingsStore.h"

namespace vimbra {

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("VimbraUploader"),
                                            QStringLiteral("VimbraUploader"))) {}

SettingsStore::SettingsStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::optional<QString> SettingsStore::value(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SettingsStore::setValue(const QString& key, const QString& value) {
    settings_->setValue(key, value);
}

void SettingsStore::sync() {
    settings_->sync();
}

} // namespace vimbra
