#pragma once
#include "platform/PreferenceStore.h"

#include <QSettings>
#include <memory>

namespace vimbra {

// The preference store on QSettings, organisation and application "VimbraUploader", in the
// platform's native form: on Linux an INI file, ~/.config/VimbraUploader/VimbraUploader.conf
// (honouring XDG_CONFIG_HOME). A value edited by hand that the INI reader takes as a list (an
// unquoted comma) reads as an empty text.
class SettingsStore final : public PreferenceStore {
public:
    SettingsStore();
    // A store in the given INI file (tests and tools).
    explicit SettingsStore(const QString& iniPath);
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void sync() override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace vimbra
