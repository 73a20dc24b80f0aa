#include "platform/linux/desktop/SettingsStore.h"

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
    // Texts are written quoted where they hold a comma, so they read back whole. A value edited
    // by hand with an unquoted comma is read by QSettings as a list, with the blanks around the
    // commas dropped: its text cannot be had back, and joining the parts would make up a text
    // that was never written. It reads as an empty text.
    if (v.typeId() == QMetaType::QStringList)
        return QString();
    return v.toString();
}

void SettingsStore::setValue(const QString& key, const QString& value) {
    settings_->setValue(key, value);
}

void SettingsStore::sync() {
    settings_->sync();
}

} // namespace vimbra
