/*
 * Maps the main window's values to fixed keys in the preference store. Loading starts from the
 * struct's defaults and replaces only what reads back as valid; saving writes every value and then
 * syncs.
 */
#include "app/MainFormStorage.h"

#include "hosts/destinations/DestinationClient.h"
#include "platform/PreferenceStore.h"

namespace vimbra {

namespace {
const QString kHost = QStringLiteral("ComboBox1_ItemIndex");
const QString kDestination = QLatin1String(destinations::kChosenDestinationKey);
const QString kDirect = QStringLiteral("directlink_Checked");
const QString kHintTag = QStringLiteral("PopupMenu2_Tag");
const QString kMode = QStringLiteral("ModeBox_ItemIndex");

// With a count of 3, a stored 2 is taken, while 3, -1 or a missing value leaves the field as it
// was.
void TakeIndex(const PreferenceStore& store, const QString& key, int count, int& field) {
    if (const auto v = store.intValue(key); v && *v >= 0 && *v < count)
        field = *v;
}
} // namespace

MainFormValues LoadMainFormValues(const PreferenceStore& store) {
    MainFormValues v;
    // The counts 2 and 3 must equal the number of fixed entries BuildMainFormControls puts in each
    // box.
    TakeIndex(store, kHost, 2, v.ComboBox1_ItemIndex);
    TakeIndex(store, kMode, 3, v.ModeBox_ItemIndex);
    v.ComboBox1_Destination = store.value(kDestination).value_or(QString());
    if (const auto d = store.boolValue(kDirect))
        v.directlink_Checked = *d;
    if (const auto t = store.intValue(kHintTag))
        v.PopupMenu2_Tag = *t;
    return v;
}

void SaveMainFormValues(PreferenceStore& store, const MainFormValues& v) {
    // The index counts only while no destination is named.
    store.setInt(kHost, v.ComboBox1_Destination.isEmpty() ? v.ComboBox1_ItemIndex : 0);
    store.setValue(kDestination, v.ComboBox1_Destination);
    store.setBool(kDirect, v.directlink_Checked);
    store.setInt(kHintTag, v.PopupMenu2_Tag);
    store.setInt(kMode, v.ModeBox_ItemIndex);
    store.sync();
}

} // namespace vimbra
