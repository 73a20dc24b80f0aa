#include "settings/SettingsStorage.h"

#include "platform/PreferenceStore.h"
#include "settings/SettingsLayout.h"
#include "storage/PreferenceTable.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QValidator>

namespace vimbra {

namespace {
// Whether the edit could hold the text as if the user had typed it.
bool Fits(const QLineEdit& edit, QString text) {
    if (text.size() > edit.maxLength())
        return false;
    if (const QValidator* v = edit.validator()) {
        int pos = 0;
        return v->validate(text, pos) == QValidator::Acceptable;
    }
    return true;
}
} // namespace

void RestoreSettings(SettingsControls& controls, const PreferenceStore& store) {
    for (const PrefDef& def : SettingsPreferences()) {
        const QString name = QLatin1String(def.control);
        const QString key = StoredName(def);
        if (def.kind == PrefKind::Text) {
            QLineEdit* edit = controls.edits.value(name);
            const auto v = store.value(key);
            if (edit != nullptr && v && Fits(*edit, *v))
                edit->setText(*v);
            continue;
        }
        QAbstractButton* button = controls.buttons.value(name);
        // Within a radio group, selecting one clears the others; clearing the selected one
        // alone is refused, so a group never ends up with nothing selected.
        if (const auto v = store.boolValue(key); button != nullptr && v)
            button->setChecked(*v);
    }
}

void SaveSettings(const SettingsControls& controls, PreferenceStore& store) {
    for (const PrefDef& def : SettingsPreferences()) {
        const QString name = QLatin1String(def.control);
        if (def.kind == PrefKind::Text) {
            if (const QLineEdit* edit = controls.edits.value(name))
                store.setValue(StoredName(def), edit->text());
        } else if (const QAbstractButton* button = controls.buttons.value(name)) {
            store.setBool(StoredName(def), button->isChecked());
        }
    }
}

} // namespace vimbra
