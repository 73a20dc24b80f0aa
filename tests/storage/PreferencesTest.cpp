#include "storage/Preferences.h"
#include "platform/fake/FakePlatform.h"
#include "storage/HostAddresses.h"
#include "storage/PreferenceTable.h"

#include <gtest/gtest.h>

using namespace vimbra;

TEST(StoredPreferences, MissingOrUnreadableValuesGiveTheLaidOutState) {
    fake::MemoryPreferenceStore store;
    StoredPreferences prefs(store);
    EXPECT_TRUE(prefs.isChecked(QStringLiteral("SizeOriginal")));
    EXPECT_FALSE(prefs.isChecked(QStringLiteral("Size800")));
    EXPECT_TRUE(prefs.isChecked(QStringLiteral("QLower")));
    EXPECT_EQ(prefs.text(QStringLiteral("QSize")), QStringLiteral("500"));
    EXPECT_EQ(prefs.text(QStringLiteral("FolderEdit")), QStringLiteral("screenshot"));

    store.setValue(QStringLiteral("Size800_Checked"), QStringLiteral("true"));
    store.setValue(QStringLiteral("QLower_Checked"), QStringLiteral("garbage"));
    store.setValue(QStringLiteral("QSize_Text"), QStringLiteral("120"));
    EXPECT_TRUE(prefs.isChecked(QStringLiteral("Size800")));
    EXPECT_TRUE(prefs.isChecked(QStringLiteral("QLower")));
    EXPECT_EQ(prefs.text(QStringLiteral("QSize")), QStringLiteral("120"));
}

TEST(PreferenceTable, StoredNamesFollowControlAndProperty) {
    EXPECT_EQ(StoredName(*FindPreference(QStringLiteral("FolderEdit"))),
              QStringLiteral("FolderEdit_Text"));
    EXPECT_EQ(StoredName(*FindPreference(QStringLiteral("ContextVimbra"))),
              QStringLiteral("ContextVimbra_Checked"));
    // The 35 of the design, and whether captures open in the editor (off as laid out).
    EXPECT_EQ(SettingsPreferences().size(), 36u);
    EXPECT_EQ(StoredName(*FindPreference(QStringLiteral("OptEditCaptures"))),
              QStringLiteral("OptEditCaptures_Checked"));
    EXPECT_STREQ(FindPreference(QStringLiteral("OptEditCaptures"))->laidOut, "false");
    // Each radio group has exactly one member selected as laid out.
    for (const char* group : {"size", "quality", "date", "folder"}) {
        int selected = 0;
        for (const auto& d : SettingsPreferences())
            if (QLatin1String(d.group) == QLatin1String(group) &&
                QLatin1String(d.laidOut) == QLatin1String("true"))
                ++selected;
        EXPECT_EQ(selected, 1) << group;
    }
}

TEST(HostAddresses, DefaultsAreExampleDomainsAndTheStoreOverrides) {
    fake::MemoryPreferenceStore store;
    HostAddresses h = HostAddresses::Load(store);
    EXPECT_EQ(ApplicationTitle(h),
              QStringLiteral("vimbra.example Uploader v2.15 by makerworks.example"));
    EXPECT_EQ(h.makerHomePage(), QStringLiteral("http://www.makerworks.example/"));
    EXPECT_EQ(h.donationPage(),
              QStringLiteral("http://www.makerworks.example/apps/donationsVimbraUploader.htm"));
    store.setValue(QStringLiteral("Hosts/VimbraHome"), QStringLiteral("http://127.0.0.1:18080"));
    h = HostAddresses::Load(store);
    EXPECT_EQ(h.vimbraHome, QStringLiteral("http://127.0.0.1:18080"));
    EXPECT_EQ(h.vimbraDomain(), QStringLiteral("127.0.0.1"));
}
