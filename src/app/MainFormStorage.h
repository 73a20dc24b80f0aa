#pragma once
#include <QString>

namespace vimbra {

class PreferenceStore;

// The main window's own stored values, beside the settings window's in the same store (its
// position is stored as the other windows' is, by RestorePlacement/SavePlacement).
struct MainFormValues {
    int ComboBox1_ItemIndex = 0; // UploadHost: 0 Vimbra, 1 Korvel
    // A destination of the user's chosen in ComboBox1, by name; the index says 0 then, so that
    // a version without destinations takes the Vimbra host.
    QString ComboBox1_Destination;
    bool directlink_Checked = true;
    int PopupMenu2_Tag = 0;    // 1 once the area-capture usage hint was shown
    int ModeBox_ItemIndex = 2; // UploadMode: 0 capture & upload, 1 only capture, 2 only upload
};

// Missing or unreadable values (or an index outside its list) keep the laid-out state.
MainFormValues LoadMainFormValues(const PreferenceStore& store);
void SaveMainFormValues(PreferenceStore& store, const MainFormValues& values);

} // namespace vimbra
