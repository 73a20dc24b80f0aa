#pragma once
// Moves the settings window's preferences between its controls and the preference store, one
// value per preference under its stored name ("<Control>_Checked", "<Control>_Text").
namespace vimbra {

class PreferenceStore;
struct SettingsControls;

// A missing value, or one the control cannot hold (not true/false, letters in a size in KB, a
// date separator of more than one character), leaves the control as it is.
void RestoreSettings(SettingsControls& controls, const PreferenceStore& store);
// Writes every preference, in the order of the preference table.
void SaveSettings(const SettingsControls& controls, PreferenceStore& store);

} // namespace vimbra
