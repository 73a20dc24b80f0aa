#pragma once
// Every preference of the settings window, declared once: control name, kind and the state it
// has as laid out (which is also its state when nothing is stored). The stored value of a
// preference is named "<Control>_Checked" or "<Control>_Text".
#include <QString>
#include <span>

namespace vimbra {

enum class PrefKind { Check, Radio, Text };

struct PrefDef {
    const char* control; // control name, e.g. "Size800"
    PrefKind kind;
    const char* laidOut; // "true"/"false" for checks and radios, the text for edits
    const char* group;   // radio group ("" for checks and edits)
};

// In the order the values are stored.
std::span<const PrefDef> SettingsPreferences();
const PrefDef* FindPreference(const QString& control);
// "<Control>_Checked" for check boxes and radios, "<Control>_Text" for edits.
QString StoredName(const PrefDef& def);

} // namespace vimbra
