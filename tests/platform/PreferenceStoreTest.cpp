#include "platform/fake/FakePlatform.h"
#include "platform/linux/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;

TEST(PreferenceStore, TypedValuesReadBackAndBadValuesAreMissing) {
    fake::MemoryPreferenceStore s;
    s.setBool(QStringLiteral("A_Checked"), true);
    s.setInt(QStringLiteral("ModeBox_ItemIndex"), -3);
    s.setValue(QStringLiteral("Bad_Checked"), QStringLiteral("maybe"));
    s.setValue(QStringLiteral("Bad_ItemIndex"), QStringLiteral("12abc"));
    EXPECT_EQ(s.values.value(QStringLiteral("A_Checked")), QStringLiteral("true"));
    EXPECT_EQ(s.boolValue(QStringLiteral("A_Checked")), true);
    EXPECT_EQ(s.intValue(QStringLiteral("ModeBox_ItemIndex")), -3);
    EXPECT_EQ(s.boolValue(QStringLiteral("Bad_Checked")), std::nullopt);
    EXPECT_EQ(s.intValue(QStringLiteral("Bad_ItemIndex")), std::nullopt);
    EXPECT_EQ(s.value(QStringLiteral("Missing")), std::nullopt);
}

TEST(SettingsStore, ValuesWrittenByOneStoreAreReadByTheNext) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("VimbraUploader.conf"));
    {
        SettingsStore s(ini);
        s.setBool(QStringLiteral("directlink_Checked"), false);
        s.setValue(QStringLiteral("FolderEdit_Text"), QStringLiteral("/tmp/with space/ü"));
        s.setValue(QStringLiteral("Hosts/VimbraHome"), QStringLiteral("http://127.0.0.1:8080"));
        s.sync();
    }
    SettingsStore again(ini);
    EXPECT_EQ(again.boolValue(QStringLiteral("directlink_Checked")), false);
    EXPECT_EQ(again.value(QStringLiteral("FolderEdit_Text")), QStringLiteral("/tmp/with space/ü"));
    EXPECT_EQ(again.value(QStringLiteral("Hosts/VimbraHome")),
              QStringLiteral("http://127.0.0.1:8080"));
}
