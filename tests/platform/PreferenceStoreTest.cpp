#include "platform/fake/FakePlatform.h"
#include "platform/linux/desktop/SettingsStore.h"

#include <QFile>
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

TEST(SettingsStore, TextsWithCommasReadBackWholeAndAHandSplitListIsNoText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("VimbraUploader.conf"));
    {
        SettingsStore s(ini);
        s.setValue(QStringLiteral("FolderEdit_Text"), QStringLiteral("/data/a, b,c"));
        s.sync();
    }
    EXPECT_EQ(SettingsStore(ini).value(QStringLiteral("FolderEdit_Text")),
              QStringLiteral("/data/a, b,c"));

    // Written by hand without quotes: the INI reader splits the value at the commas and drops
    // the blanks around them, so the text cannot be had back.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nFolderEdit_Text=/data/a, b,c\nDateSeparator_Text=,\n");
    file.close();
    SettingsStore handEdited(ini);
    EXPECT_EQ(handEdited.value(QStringLiteral("FolderEdit_Text")), QString());
    EXPECT_EQ(handEdited.value(QStringLiteral("DateSeparator_Text")), QString());
}
