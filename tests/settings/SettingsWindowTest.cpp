/*
 * Drives the settings window against an in-memory preference store and scripted dialogs. The
 * window reads the store when it is built, so a test fills in the stored values first and then
 * opens it. Clicks and edits show in the controls at once, but the store and the captures folder
 * follow only when the window closes, or at destruction if it was not closed since it was last
 * shown. Tests of persistence therefore close or destroy one window and then look into the store
 * or open a second window on it. The scripted dialogs supply the folder choices and record the
 * messages and start folders.
 */
#include "settings/SettingsWindow.h"

#include "platform/fake/FakePlatform.h"
#include "storage/PreferenceTable.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

#include <memory>

namespace vimbra {
namespace {

const QString kAppData = QStringLiteral("/home/user/.local/share/Vimbra Uploader/");
// Joined without a separator, so kAppData has to end in a slash. It also has to be defined first,
// since globals in one source file are initialised in order.
const QString kDefaultCaptures = kAppData + QStringLiteral("Captures/");

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The store and the dialogs outlive the windows, which are locals of the test bodies, so a window
// that writes its values while being destroyed still has a store to write to.
class SettingsWindowTest : public ::testing::Test {
protected:
    // Each call gives a new window restored from what the store holds at that moment. The hook
    // given to it counts its runs and notes the separator it is shown, which tells when it ran and
    // on which values.
    std::unique_ptr<TSettings> Open() {
        return std::make_unique<TSettings>(store, dialogs, kAppData, [this](const Preferences& p) {
            ++dateFormatRuns;
            separatorSeen = p.text(S("DateSeparator"));
        });
    }

    fake::MemoryPreferenceStore store;
    fake::ScriptedDialogs dialogs;
    // Counts over all windows of one test, not per window.
    int dateFormatRuns = 0;
    QString separatorSeen;
};

TEST_F(SettingsWindowTest, FirstStartShowsEveryLaidOutState) {
    auto w = Open();
    // Goes through the preference table itself, so a control added there is checked here without a
    // change to the test.
    for (const PrefDef& def : SettingsPreferences()) {
        const QString name = S(def.control);
        if (def.kind == PrefKind::Text)
            EXPECT_EQ(w->text(name), S(def.laidOut)) << def.control;
        else
            EXPECT_EQ(w->isChecked(name), QLatin1String(def.laidOut) == QLatin1String("true"))
                << def.control;
    }
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);
    // Building the window runs the hook once, even with an empty store.
    EXPECT_EQ(dateFormatRuns, 1);
    EXPECT_EQ(w->windowTitle(), S("Settings"));
    EXPECT_EQ(w->size(), QSize(701, 296));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(247, 247, 247));
    EXPECT_TRUE(w->isHidden());
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel is allowed for rounding, since the window is 701 wide and an odd width has no
    // exact half.
    EXPECT_LE(std::abs(w->frameGeometry().center().x() - screen.center().x()), 1);
}

TEST_F(SettingsWindowTest, ControlsTheUserCannotChangeAndEditLimits) {
    auto w = Open();
    EXPECT_FALSE(w->button(S("OptUseAlphaShort"))->isEnabled());
    EXPECT_FALSE(w->edit(S("FolderEdit"))->isEnabled());
    EXPECT_TRUE(w->edit(S("FolderEdit"))->isReadOnly());

    for (const char* name : {"SizeResizeKB", "QSize"}) {
        QLineEdit* e = w->edit(S(name));
        e->clear();
        // Typed key by key, because setText would get past a validator. Of "1a2-3 " only the
        // digits stay, which gives "123".
        QTest::keyClicks(e, S("1a2-3 "));
        EXPECT_EQ(e->text(), S("123")) << name;
    }
    QLineEdit* sep = w->edit(S("DateSeparator"));
    sep->clear();
    // Two characters are typed and only the first stays: the separator is a single character.
    QTest::keyClicks(sep, S("._"));
    EXPECT_EQ(sep->text(), S("."));
}

TEST_F(SettingsWindowTest, HintsAreThoseOfTheDesign) {
    auto w = Open();
    // Compared to the letter, line breaks and odd spellings included, so correcting a hint in the
    // window fails here until the table is changed too.
    const struct {
        const char* control;
        const char* hint;
    } hints[] = {
        {"OptUsePrimaryMonitor", "Limit captures to the primary monitor. This will be much faster "
                                 "if you have dual monitors"},
        {"OptEnableLogging", "Log everything you upload, with url etc"},
        {"AppNaming", "Use the window tittle + #"},
        {"MPCFix", "Remove \" - Media Player Classic\" if found"},
        {"RemoveExt", "Remove filename extensions from the name"},
        {"DateNaming", "Use Date and Time"},
        {"Regional", "Use Regional Settings defined in Control Panel"},
        {"Japanese", "Use Japanese Format\nExample: 2006-08-14 - 16.20.05"},
        {"European", "Use European Format\nExample 14-08-2006 - 16.20.05"},
        {"American", "Use American Format\nExample 08-14-2006 - 16.20.05"},
        {"OptUseAlpha", "Use month names instead of numbers (January, February..)\nThe names "
                        "language are based on Regional Settings"},
        {"OptUseAlphaShort",
         "If using names for months, use their short versions (Jan, Feb, Mar..)"},
        {"OptUseAMPM", "This is useful for Regional Settings on American time"},
        {"OptUseMs", "Include milliseconds after the time, 0-999\nIf disabled, they will be added "
                     "in case of more\nthan 1 screenshot in the same second range"},
    };
    for (const auto& h : hints)
        EXPECT_EQ(w->button(S(h.control))->toolTip(), S(h.hint)) << h.control;
    QLabel* separation = nullptr;
    // This hint sits on a label and not on a button, so the label is found by the text it shows.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == S("Date Separation:"))
            separation = l;
    ASSERT_NE(separation, nullptr);
    EXPECT_EQ(separation->toolTip(),
              S("Date Sepparator\nExample: 14-08-2006 .. 14.08.2006   .. 14 08 2006"));
}

TEST_F(SettingsWindowTest, EditCapturesBoxLiesInFreeSpaceAndIsStored) {
    auto w = Open();
    // Has to come before the overlap check: in a hidden window no child is visible, and the loop
    // would skip them all and prove nothing.
    w->show();
    QAbstractButton* box = w->button(S("OptEditCaptures"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), S("Edit captures before they are handed on"));
    EXPECT_FALSE(box->isChecked());
    // Inside the form, over none of the designed controls and boxes.
    const QRect place(box->mapTo(w.get(), QPoint(0, 0)), box->size());
    EXPECT_TRUE(w->rect().contains(place));
    for (QWidget* other : w->findChildren<QWidget*>()) {
        // Only visible direct children of the window are compared. A widget inside a box has its
        // geometry relative to that box, which can't be set against a place in window coordinates.
        if (other == box || !other->isVisible() || other->parentWidget() == nullptr ||
            other->parentWidget() != w.get())
            continue;
        EXPECT_FALSE(other->geometry().intersects(place)) << other->objectName().toStdString();
    }
    box->click();
    // Closing is what writes the click to the store.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(store.values.value(S("OptEditCaptures_Checked")), S("true"));
}

TEST_F(SettingsWindowTest, RestoresStoredValuesAndTheCustomFolder) {
    // Keys are the control's name with _Checked or _Text. For exclusive choices the stored values
    // name both sides, such as SizeOriginal off and Size1200 on.
    store.values = {
        {S("SizeOriginal_Checked"), S("false")},  {S("Size1200_Checked"), S("true")},
        {S("QJpeg85_Checked"), S("true")},        {S("QSize_Text"), S("750")},
        {S("ContextKorvel_Checked"), S("false")}, {S("OptEnableLogging_Checked"), S("true")},
        {S("DateSeparator_Text"), S(".")},        {S("European_Checked"), S("true")},
        {S("FolderEdit_Text"), S("/srv/shots")},  {S("UseAppFolder_Checked"), S("false")},
        {S("UseCustomFolder_Checked"), S("true")}};
    auto w = Open();
    EXPECT_TRUE(w->isChecked(S("Size1200")));
    EXPECT_FALSE(w->isChecked(S("SizeOriginal")));
    EXPECT_TRUE(w->isChecked(S("QJpeg85")));
    // Nothing is stored for QPNG, yet it must be off once QJpeg85 is restored as checked.
    EXPECT_FALSE(w->isChecked(S("QPNG")));
    EXPECT_FALSE(w->isChecked(S("ContextKorvel")));
    EXPECT_TRUE(w->isChecked(S("OptEnableLogging")));
    EXPECT_TRUE(w->isChecked(S("European")));
    EXPECT_FALSE(w->isChecked(S("Japanese")));
    EXPECT_EQ(w->text(S("QSize")), S("750"));
    // Stored without a slash at the end; the window adds it, so callers can append a file name
    // directly.
    EXPECT_EQ(w->CapturesFolder(), S("/srv/shots/"));
    // The date pattern hook ran after the restore, on the restored controls.
    EXPECT_EQ(dateFormatRuns, 1);
    EXPECT_EQ(separatorSeen, S("."));
}

// One bad value per case: neither true nor false, empty, not all digits, negative, or longer than
// the single character allowed. None of them may reach the control.
TEST_F(SettingsWindowTest, UnreadableValuesLeaveTheControlAsLaidOut) {
    const struct {
        const char* key;
        const char* value;
        const char* control;
    } cases[] = {
        {"OptCloseApp_Checked", "maybe", "OptCloseApp"}, {"QLower_Checked", "", "QLower"},
        {"SizeResizeKB_Text", "12x", "SizeResizeKB"},    {"QSize_Text", "-5", "QSize"},
        {"DateSeparator_Text", "ab", "DateSeparator"},
    };
    for (const auto& c : cases) {
        // The window of the previous pass wrote all its values to the store when it was destroyed.
        // Replacing the whole map clears them, so each case starts with its one bad value only.
        store.values = {{S(c.key), S(c.value)}};
        auto w = Open();
        const PrefDef* def = FindPreference(S(c.control));
        if (def->kind == PrefKind::Text)
            EXPECT_EQ(w->text(S(c.control)), S(def->laidOut)) << c.key;
        else
            EXPECT_EQ(w->isChecked(S(c.control)),
                      QLatin1String(def->laidOut) == QLatin1String("true"))
                << c.key;
    }
}

// A full round trip: change, close, check the stored values, then open a second window on the same
// store.
TEST_F(SettingsWindowTest, ValuesWrittenOnCloseAreReadBackByTheNextWindow) {
    auto first = Open();
    first->show();
    first->button(S("Size800"))->click();
    first->button(S("QJpeg100"))->click();
    first->button(S("OptCheckNewVersion"))->click();
    first->button(S("American"))->click();
    first->edit(S("QSize"))->setText(S("900"));
    first->edit(S("DateSeparator"))->setText(S(" "));
    first->move(40, 50);
    // Changes are live at once.
    EXPECT_TRUE(first->isChecked(S("Size800")));
    EXPECT_FALSE(first->isChecked(S("SizeOriginal")));

    EXPECT_TRUE(first->close());
    EXPECT_TRUE(first->isHidden());
    // Once when the window was built and once more at close, which is how the hook gets to see the
    // new separator.
    EXPECT_EQ(dateFormatRuns, 2);
    EXPECT_EQ(separatorSeen, S(" "));
    EXPECT_EQ(store.values.value(S("Size800_Checked")), S("true"));
    EXPECT_EQ(store.values.value(S("SizeOriginal_Checked")), S("false"));
    EXPECT_EQ(store.values.value(S("QSize_Text")), S("900"));
    // Never touched in this test: closing writes every preference, not only the changed ones.
    EXPECT_EQ(store.values.value(S("ContextVimbra_Checked")), S("true"));
    EXPECT_EQ(store.values.value(S("Settings_Left")), S("40"));
    EXPECT_EQ(store.values.value(S("Settings_Top")), S("50"));
    // At least one sync, so the values are pushed out at close and not left waiting; more than one
    // is allowed.
    EXPECT_GE(store.syncCount, 1);
    for (const PrefDef& def : SettingsPreferences())
        EXPECT_TRUE(store.values.contains(StoredName(def))) << def.control;
    // Destroyed before the second window is built, so that anything still written at destruction
    // is in the store before it is read.
    first.reset();

    auto second = Open();
    EXPECT_TRUE(second->isChecked(S("Size800")));
    EXPECT_FALSE(second->isChecked(S("SizeOriginal")));
    EXPECT_TRUE(second->isChecked(S("QJpeg100")));
    EXPECT_FALSE(second->isChecked(S("OptCheckNewVersion")));
    EXPECT_TRUE(second->isChecked(S("American")));
    EXPECT_EQ(second->text(S("QSize")), S("900"));
    EXPECT_EQ(second->text(S("DateSeparator")), S(" "));
    EXPECT_EQ(second->pos(), QPoint(40, 50));
}

// Covers the two cases in which no close has saved the last change: a window never shown, and one
// shown again after a close.
TEST_F(SettingsWindowTest, WrittenAtDestructionWhenNotClosedSinceShown) {
    {
        // The inner scope ends the window's life, and its destructor is the only thing that can
        // write here.
        auto w = Open(); // never shown, never closed
        w->button(S("OptCloseApp"))->click();
    }
    EXPECT_EQ(store.values.value(S("OptCloseApp_Checked")), S("true"));

    auto w = Open();
    w->show();
    w->close();
    // Showing it again has to make a write due once more, although the earlier close has already
    // saved.
    w->show(); // opened again and still open at the end
    w->button(S("OptCloseApp"))->click();
    w.reset();
    // The close wrote "true", restored from the first window, and the click came after it. So
    // "false" can only come from the destructor.
    EXPECT_EQ(store.values.value(S("OptCloseApp_Checked")), S("false"));
}

TEST_F(SettingsWindowTest, StoredPositionOffEveryScreenIsNotUsed) {
    // Far outside any screen, so the window must be placed where the user can reach it.
    store.values = {{S("Settings_Left"), S("-30000")}, {S("Settings_Top"), S("-30000")}};
    auto lost = Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(lost->frameGeometry()));

    store.values = {{S("Settings_Left"), S("-20")}, {S("Settings_Top"), S("30")}};
    auto partly = Open();
    // Partly outside is still used exactly as stored: at -20 a window 701 wide keeps about 680
    // pixels on a screen that starts at 0.
    EXPECT_EQ(partly->pos(), QPoint(-20, 30));
}

TEST_F(SettingsWindowTest, CustomFolderWithTheLaidOutTextGivesARelativeFolder) {
    auto w = Open();
    // Attached after the window is built, so it counts only what happens from then on.
    QSignalSpy changed(w.get(), &TSettings::capturesFolderChanged);
    w->show();
    w->button(S("UseCustomFolder"))->click();
    EXPECT_FALSE(w->isChecked(S("UseAppFolder")));
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures); // follows at close only
    w->close();
    // The text laid out in the edit is "screenshot". It gets a slash but no base folder, so the
    // result stays relative.
    EXPECT_EQ(w->CapturesFolder(), S("screenshot/"));
    // One change, one signal, carrying the new folder as its argument.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), S("screenshot/"));
}

TEST_F(SettingsWindowTest, EmptyCustomFolderFallsBackToTheDefaultAndSaysSo) {
    // The custom folder is selected but its text is empty, so there is no usable folder to take.
    store.values = {{S("UseCustomFolder_Checked"), S("true")},
                    {S("UseAppFolder_Checked"), S("false")},
                    {S("FolderEdit_Text"), QString()}};
    auto w = Open();
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);
    // The message comes while the window is being built, before anything is shown or clicked.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(kDefaultCaptures))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(w->isChecked(S("UseCustomFolder"))); // the stored choice is left as it is

    w->show();
    // This close meets the same empty folder again and must not repeat the message.
    w->close(); // nothing changed: said once
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);
    EXPECT_EQ(dialogs.messages().size(), 1);

    w->show();
    dialogs.folderAnswers.push_back(S("/data/caps"));
    w->SpeedButton5Click();
    // The dialog started at the default folder, the one really in use, and not at the empty custom
    // one.
    EXPECT_EQ(dialogs.shown.back().extra, kDefaultCaptures);
    w->close();
    EXPECT_EQ(w->CapturesFolder(), S("/data/caps/"));
    // Still the first message only: a usable folder gives no cause for another.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(SettingsWindowTest, FolderChosenThenApplicationFolderSelectedAgain) {
    auto w = Open();
    w->show();
    dialogs.folderAnswers.push_back(S("/home/user/Pictures/shots"));
    // A real click, where other tests call SpeedButton5Click directly, so the button's connection
    // to it is covered too.
    QTest::mouseClick(w->SpeedButton5(), Qt::LeftButton);
    // The edit shows the path as chosen; the slash at the end is added only in CapturesFolder.
    EXPECT_EQ(w->text(S("FolderEdit")), S("/home/user/Pictures/shots"));
    EXPECT_TRUE(w->isChecked(S("UseCustomFolder")));
    // Choosing a folder fills the edit and selects the custom option, but the folder in use waits
    // for the close.
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);

    w->button(S("UseAppFolder"))->click();
    w->close();
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);
    // The chosen path is kept although the application folder wins, so the user finds it again on
    // going back to the custom one.
    EXPECT_EQ(store.values.value(S("FolderEdit_Text")), S("/home/user/Pictures/shots"));
    EXPECT_EQ(store.values.value(S("UseAppFolder_Checked")), S("true"));
}

TEST_F(SettingsWindowTest, FolderDialogOpensAtTheFolderInUse) {
    auto w = Open();
    w->show();
    // One answer for two dialogs: the first call uses it up, and the second finds none and counts
    // as cancelled.
    dialogs.folderAnswers.push_back(S("/data/caps"));
    w->SpeedButton5Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].what, S("folder"));
    EXPECT_EQ(dialogs.shown[0].text, S("Select Captures Folder"));
    EXPECT_EQ(dialogs.shown[0].extra, kDefaultCaptures);
    // Applies the choice, so the next dialog starts from the new folder.
    w->close();
    EXPECT_EQ(w->CapturesFolder(), S("/data/caps/"));

    w->show();
    w->SpeedButton5Click(); // cancelled
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // The start folder follows the folder in use, with its slash, and the cancelled dialog leaves
    // it alone.
    EXPECT_EQ(dialogs.shown[1].extra, S("/data/caps/"));
    EXPECT_EQ(w->BrowseStartFolder(), S("/data/caps/"));
}

TEST_F(SettingsWindowTest, CancellingTheFolderDialogChangesNothing) {
    auto w = Open();
    w->show();
    // No answer is queued, so the dialog is cancelled. Neither the text nor the choice of folder
    // may change.
    w->SpeedButton5Click();
    EXPECT_EQ(w->text(S("FolderEdit")), S("screenshot"));
    EXPECT_TRUE(w->isChecked(S("UseAppFolder")));
    EXPECT_FALSE(w->isChecked(S("UseCustomFolder")));
    // Closing must not turn the cancelled choice into a new folder either.
    w->close();
    EXPECT_EQ(w->CapturesFolder(), kDefaultCaptures);
}

} // namespace
} // namespace vimbra
