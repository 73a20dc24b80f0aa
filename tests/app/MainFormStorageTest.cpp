#include "MainFormFixture.h"

#include "app/MainFormStorage.h"
#include "app/log/UploadLogController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

using namespace vimbra;

TEST_F(MainFormFixture, StoredValuesAreRestoredWhenTheWindowIsFirstShown) {
    auto& v = fp.preferences->values;
    v.insert(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("1"));
    v.insert(QStringLiteral("directlink_Checked"), QStringLiteral("false"));
    v.insert(QStringLiteral("PopupMenu2_Tag"), QStringLiteral("1"));
    v.insert(QStringLiteral("ModeBox_ItemIndex"), QStringLiteral("0"));
    v.insert(QStringLiteral("VimbraMainForm_Left"), QStringLiteral("-120"));
    v.insert(QStringLiteral("VimbraMainForm_Top"), QStringLiteral("77"));
    auto form = makeForm();
    form->show();
    const auto& c = form->controls();
    EXPECT_EQ(c.ComboBox1->currentIndex(), 1);
    EXPECT_FALSE(c.directlink->isChecked());
    EXPECT_EQ(form->uploadLog().PopupMenu2Tag(), 1);
    EXPECT_EQ(c.ModeBox->currentText(), QStringLiteral("Capture & Upload"));
    // A negative left edge opens at 0; the top edge is kept.
    EXPECT_EQ(form->pos(), QPoint(0, 77));
}

TEST_F(MainFormFixture, ValuesWrittenOnCloseAreReadBackByTheNextRun) {
    {
        auto form = makeForm();
        form->show();
        const auto& c = form->controls();
        c.ComboBox1->setCurrentIndex(1);
        c.directlink->setChecked(false);
        c.ModeBox->setCurrentIndex(1);
        form->move(40, 50);
        form->close();
    }
    EXPECT_EQ(fp.preferences->values.value(QStringLiteral("directlink_Checked")),
              QStringLiteral("false"));
    EXPECT_EQ(fp.preferences->values.value(QStringLiteral("ModeBox_ItemIndex")),
              QStringLiteral("1"));
    auto next = makeForm();
    next->show();
    EXPECT_EQ(next->controls().ComboBox1->currentIndex(), 1);
    EXPECT_FALSE(next->controls().directlink->isChecked());
    EXPECT_EQ(next->controls().ModeBox->currentIndex(), 1);
    EXPECT_EQ(next->pos(), QPoint(40, 50));
}

TEST(MainFormStorage, UnreadableOrOutOfRangeValuesKeepTheLaidOutState) {
    fake::MemoryPreferenceStore store;
    store.values.insert(QStringLiteral("ComboBox1_ItemIndex"), QStringLiteral("7"));
    store.values.insert(QStringLiteral("ModeBox_ItemIndex"), QStringLiteral("x"));
    store.values.insert(QStringLiteral("directlink_Checked"), QStringLiteral("perhaps"));
    const MainFormValues v = LoadMainFormValues(store);
    EXPECT_EQ(v.ComboBox1_ItemIndex, 0);
    EXPECT_EQ(v.ModeBox_ItemIndex, 2);
    EXPECT_TRUE(v.directlink_Checked);
}
