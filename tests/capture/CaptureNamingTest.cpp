/*
 * Tests how a captured picture gets its file name, from stored preferences to a file held on disk.
 * Preferences become a date pattern, the pattern and a clock reading become text, the window title
 * or a counter joins it, and the result is claimed in the temporary folder. Table-driven tests
 * cover the plain functions, while the fixture tests run CaptureNames on a fixed clock inside a
 * throwaway directory, so results can be compared as literal text. CaptureDatePattern has to be
 * filled from ProcessDateFormats before a dated name is compared. The counter lives in the
 * CaptureNames object, so expected numbers depend on the order of calls within a test.
 */
#include "capture/naming/CaptureNaming.h"
#include "capture/naming/CaptureDateFormat.h"
#include "capture/naming/StoreCapture.h"
#include "imaging/FileOutput.h"
#include "platform/fake/FakePlatform.h"
#include "storage/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace vimbra;

namespace {

// Reads the literal as UTF-8, so titles such as "Ж" arrive intact. It stops at the first null
// character, so a text that contains one has to be joined from pieces.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The naming preferences as stored, starting from the laid-out state.
struct Prefs {
    // Must stay declared before prefs, which is constructed from it. The setters below write to
    // the store afterwards, and the tests expect prefs to show those later values.
    fake::MemoryPreferenceStore store;
    StoredPreferences prefs{store};
    // Stores the state as the text "true" or "false" under the control's name plus "_Checked". A
    // control that is never ticked keeps its laid-out default, and returning the object lets calls
    // be chained.
    Prefs& tick(const char* control, bool on = true) {
        store.setValue(S(control) + S("_Checked"), on ? S("true") : S("false"));
        return *this;
    }
    // Selects one date order (the others of the group off).
    Prefs& order(const char* control) {
        // Writes all four switches, so order("European") also stores "false" for the other three.
        // A name outside this list would turn the whole group off.
        for (const char* c : {"Regional", "Japanese", "European", "American"})
            tick(c, QLatin1String(c) == QLatin1String(control));
        return *this;
    }
    // Stores the text as given. An empty text is stored too, and the fall back to "-" is left to
    // ProcessDateFormats.
    Prefs& separator(const char* text) {
        store.setValue(S("DateSeparator_Text"), S(text));
        return *this;
    }
};

// The parts are easy to tell apart in the output: day 14 cannot pass for a month, 16 differs from
// its 12-hour form 04, and month 8 and second 5 show whether zeros are padded.
const QDateTime kWhen(QDate(2006, 8, 14), QTime(16, 20, 5, 123));

// Written as the program writes pictures: a partial file beside the name, renamed into place.
void Write(const QString& path, const QByteArray& bytes) {
    // FileOutput takes its path as bytes, so the name is first turned into the file system's
    // encoding. The commit comes last because it puts the finished file under its real name.
    FileOutput out(QFile::encodeName(path).toStdString());
    out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    out.commit();
}

// A file that cannot be opened reads as empty, so a comparison tells the two apart only when the
// expected content is not empty.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The separator joins the date parts only, and the time keeps its dots. For American with ".",
// milliseconds and AM/PM, the date "mm.dd.yyyy" is followed by " - hh.nn.ss", then ".zzz", then "
// ampm". The short-names option matters only with alphabetic months: "mmm" with it, "mmmm"
// without. Regional gives an empty pattern whatever the other options say.
TEST(ProcessDateFormats, PatternFollowsOrderMonthOptionsAndSeparator) {
    struct Case {
        const char* order;
        bool alpha, shortNames, ms, ampm;
        const char* separator;
        const char* pattern;
    };
    const Case cases[] = {
        {"Japanese", false, true, false, false, "-", "yyyy-mm-dd - hh.nn.ss"},
        {"Japanese", true, false, false, false, "-", "yyyy-mmmm-dd - hh.nn.ss"},
        {"European", true, true, false, false, "-", "dd-mmm-yyyy - hh.nn.ss"},
        {"American", false, true, true, true, ".", "mm.dd.yyyy - hh.nn.ss.zzz ampm"},
        {"European", false, true, false, true, "", "dd-mm-yyyy - hh.nn.ss ampm"}, // empty: "-"
        {"Japanese", false, true, false, false, "_", "yyyy_mm_dd - hh.nn.ss"},
        // Letters and quotes are quoted so they stand for themselves.
        {"Japanese", false, true, false, false, "m", "yyyy'm'mm'm'dd - hh.nn.ss"},
        {"Japanese", false, true, false, false, "'", "yyyy\"'\"mm\"'\"dd - hh.nn.ss"},
        {"Regional", true, true, true, true, ".", ""},
    };
    for (const Case& c : cases) {
        // New preferences for each case, and each option in the table is written out, so no row
        // depends on defaults or on the row before it.
        Prefs p;
        p.order(c.order)
            .tick("OptUseAlpha", c.alpha)
            .tick("OptUseAlphaShort", c.shortNames)
            .tick("OptUseMs", c.ms)
            .tick("OptUseAMPM", c.ampm)
            .separator(c.separator);
        EXPECT_EQ(ProcessDateFormats(p.prefs), S(c.pattern)) << c.order << " " << c.separator;
    }
}

// Minutes are "nn" because "mm" is the month. The "ampm" token also changes "hh" to the 12-hour
// clock: 16 becomes 04, and both 00:05 and 12:05 show 12, with AM and PM telling them apart.
// Without it, 00:05 stays 00.
TEST(FormatCaptureDate, TokensRenderAgainstTheLocale) {
    // The locales are named outright, so the expected month names and separators do not depend on
    // the machine that runs the test.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        const char* pattern;
        QDateTime when;
        QLocale locale;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-mm-dd - hh.nn.ss", kWhen, en, "2006-08-14 - 16.20.05"},
        {"dd-mmm-yyyy - hh.nn.ss.zzz", kWhen, en, "14-Aug-2006 - 16.20.05.123"},
        {"mmmm", kWhen, en, "August"},
        {"mmmm mmm", kWhen, de, "August Aug."},
        {"hh.nn.ss ampm", kWhen, en, "04.20.05 PM"},
        {"hh ampm", QDateTime(QDate(2006, 8, 14), QTime(0, 5)), en, "12 AM"},
        {"hh ampm", QDateTime(QDate(2006, 8, 14), QTime(12, 5)), en, "12 PM"},
        {"hh", QDateTime(QDate(2006, 8, 14), QTime(0, 5)), en, "00"},
        {"zzz", QDateTime(QDate(2006, 8, 14), QTime(0, 0, 0, 7)), en, "007"},
        {"YYYY:MM", kWhen, de, "2006:08"},           // case does not matter; ":" from the locale
        {"dd/mm", kWhen, de, "14.08"},               // "/" is the locale's date separator
        {"yyyy'm'mm\"d\"x", kWhen, en, "2006m08dx"}, // quoted and plain letters stand as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCaptureDate(S(c.pattern), c.when, c.locale), S(c.text)) << c.pattern;
}

TEST(RegionalCaptureDate, LocaleFormatsWithFileNameSeparators) {
    EXPECT_EQ(RegionalCaptureDate(kWhen, QLocale(QLocale::German, QLocale::Germany)),
              S("14.08.06 - 16.20.05"));
    // The slashes of the date become "-" and the colons of the time become ".". Only the start is
    // compared, because the spelling after the time comes from Qt's locale data.
    const QString us = RegionalCaptureDate(kWhen, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.startsWith(S("8-14-06 - 4.20.05"))) << us.toStdString();
    EXPECT_FALSE(us.contains(QLatin1Char(':')) || us.contains(QLatin1Char('/')));
}

// Gives each test its own directory, clock and CaptureNames, since GoogleTest builds a new fixture
// object per test. Counters and files therefore never carry over from one test to the next.
class CaptureNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on folders
        // that were not made.
        ASSERT_TRUE(dir.isValid());
        clock.current = kWhen;
        clock.loc = QLocale(QLocale::English, QLocale::UnitedStates);
        ASSERT_TRUE(QDir(dir.path()).mkpath(S("tmp")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(S("Captures")));
        // Both paths keep their trailing slash, because file names are appended to them by plain
        // joining.
        temp = dir.filePath(S("tmp/"));
        captures = dir.filePath(S("Captures/"));
    }
    // Refreshes the pattern from these preferences before building, so one CaptureNames can serve
    // cases with different date options. The result is a bare file name without a folder. With the
    // date off, each call also moves the counter on.
    QString name(Prefs& p, const char* label) {
        names.CaptureDatePattern = ProcessDateFormats(p.prefs);
        return names.BuildCaptureName(S(label), S(".bmp"), ReadNamingOptions(p.prefs), captures);
    }
    // Leaves an empty file, cutting an existing one to nothing. A failed ASSERT here leaves only
    // this helper and marks the test as failed; the calling test goes on.
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    // Declared before names, which is constructed from it. The time and locale are set later, in
    // SetUp or in a test, and names is expected to see them.
    fake::FakeClock clock;
    CaptureNames names{clock};
    QString temp, captures;
};

TEST_F(CaptureNamesTest, NamesFollowTheOptionsAndCleaningRules) {
    struct Case {
        std::function<void(Prefs&)> set;
        const char* label;
        const char* name;
    };
    // Leaves the laid-out defaults in force. As the cases show, these are year-month-day with "-",
    // short month names once alphabetic months are on, no milliseconds or AM/PM, date and title
    // both on, and both kinds of title cleaning on.
    const auto laidOut = [](Prefs&) {};
    const auto dateOff = [](Prefs& p) { p.tick("DateNaming", false); };
    // Two rows need tracing. In "x.a.aviviy", taking out ".avi" leaves "x.aviy", which holds
    // ".avi" again, and a second removal gives "xy". A title that is nothing but the player's
    // suffix loses it when a date stands in front, since the whole text is then longer than the
    // suffix, but keeps it when the date is off.
    const Case cases[] = {
        {laidOut, "Capture", "2006-08-14 - 16.20.05 ~ Capture.bmp"},
        {laidOut, "movie.avi - Media Player Classic", "2006-08-14 - 16.20.05 ~ movie.bmp"},
        {[](Prefs& p) { p.tick("OptUseMs"); }, "Clipboard",
         "2006-08-14 - 16.20.05.123 ~ Clipboard.bmp"},
        {[](Prefs& p) { p.order("European").tick("OptUseAlpha"); }, "Clipboard",
         "14-Aug-2006 - 16.20.05 ~ Clipboard.bmp"},
        {[](Prefs& p) { p.order("American").tick("OptUseAMPM").tick("AppNaming", false); },
         "Untitled", "08-14-2006 - 04.20.05 PM.bmp"},
        {dateOff, "What? - Notepad", "What - Notepad - 00001.bmp"},
        // An empty title still adds the joint.
        {laidOut, "", "2006-08-14 - 16.20.05 ~ .bmp"},
        // Every character a name cannot hold goes, in the label and the date alike.
        {laidOut, "a\\b/c:d*e?f\"g<h>i|j", "2006-08-14 - 16.20.05 ~ abcdefghij.bmp"},
        {[](Prefs& p) { p.separator("/"); }, "x", "2006-08-14 - 16.20.05 ~ x.bmp"},
        // Video extensions: any case, every occurrence, only when ticked.
        {laidOut, "Clip.AVI - Player", "2006-08-14 - 16.20.05 ~ Clip - Player.bmp"},
        {laidOut, "a.avi b.avi.Mkv c.rmvb", "2006-08-14 - 16.20.05 ~ a b c.bmp"},
        {laidOut, "x.a.aviviy", "2006-08-14 - 16.20.05 ~ xy.bmp"}, // a removal can make a new one
        {[](Prefs& p) { p.tick("RemoveExt", false); }, "Clip.AVI",
         "2006-08-14 - 16.20.05 ~ Clip.AVI.bmp"},
        // The player's suffix: only in its own case, only in a longer text, only the first.
        {laidOut, " - Media Player Classic", "2006-08-14 - 16.20.05 ~ .bmp"},
        {[](Prefs& p) { p.tick("DateNaming", false); }, " - Media Player Classic",
         " - Media Player Classic - 00002.bmp"},
        {laidOut, "m - media player classic",
         "2006-08-14 - 16.20.05 ~ m - media player classic.bmp"},
        {laidOut, "m - Media Player Classic - Media Player Classic",
         "2006-08-14 - 16.20.05 ~ m - Media Player Classic.bmp"},
        {[](Prefs& p) { p.tick("MPCFix", false); }, "m - Media Player Classic",
         "2006-08-14 - 16.20.05 ~ m - Media Player Classic.bmp"},
        // Title off: nothing is removed from the date.
        {[](Prefs& p) { p.tick("AppNaming", false); }, "What?", "2006-08-14 - 16.20.05.bmp"},
    };
    for (const Case& c : cases) {
        // Preferences are new for each case, but the counter in names runs through the whole
        // table. Dated cases do not move it, so the two undated ones get 00001 and 00002; adding
        // or reordering undated cases changes these numbers.
        Prefs p;
        c.set(p);
        EXPECT_EQ(name(p, c.label), S(c.name)) << c.label;
    }
}

TEST_F(CaptureNamesTest, RegionalNamesUseTheLocaleAndIgnoreTheDateOptions) {
    clock.loc = QLocale(QLocale::German, QLocale::Germany);
    Prefs p;
    // Regional order gives an empty pattern, so the name falls back to the locale's own format.
    // Milliseconds, month names and the "_" separator are set here so that any influence of theirs
    // would show.
    p.order("Regional").tick("OptUseMs").tick("OptUseAlpha").separator("_");
    EXPECT_EQ(name(p, "Shot"), S("14.08.06 - 16.20.05 ~ Shot.bmp"));
}

TEST_F(CaptureNamesTest, CounterRunsPerProgramRunAndSkipsNamesTakenInTheCapturesFolder) {
    Prefs p;
    p.tick("DateNaming", false);
    // One counter serves both labels, so B gets 2 rather than 1. Neither call leaves a file
    // behind.
    EXPECT_EQ(name(p, "A"), S("A - 00001.bmp"));
    EXPECT_EQ(name(p, "B"), S("B - 00002.bmp"));
    touch(captures + S("A - 00003.bmp"));
    touch(captures + S("A - 00004.bmp"));
    EXPECT_EQ(name(p, "A"), S("A - 00005.bmp"));
    // The counter holds the last number used, not the number of names given: three names were
    // built, but 3 and 4 were skipped as taken.
    EXPECT_EQ(names.CaptureCounter, 5u);

    // A new object counts from the start again. B gets 00001 because no file of that name was ever
    // put in the captures folder.
    CaptureNames nextRun(clock);
    EXPECT_EQ(nextRun.BuildCaptureName(S("B"), S(".bmp"), ReadNamingOptions(p.prefs), captures),
              S("B - 00001.bmp"));
}

TEST_F(CaptureNamesTest, SameSecondCapturesGetTheirOwnTemporaryFile) {
    Prefs p;
    const NamingOptions o = ReadNamingOptions(p.prefs);
    names.CaptureDatePattern = ProcessDateFormats(p.prefs);
    // The clock stands still, so each call wants the same name. The plain name is tried first,
    // then a number from 2 upwards is placed before the extension.
    const QString first = names.MakeCapturePath(S("Capture"), S(".bmp"), o, temp, captures);
    EXPECT_EQ(first, temp + S("2006-08-14 - 16.20.05 ~ Capture.bmp"));
    touch(first); // still waiting to be prepared
    const QString second = names.MakeCapturePath(S("Capture"), S(".bmp"), o, temp, captures);
    EXPECT_EQ(second, temp + S("2006-08-14 - 16.20.05 ~ Capture (2).bmp"));
    touch(second);
    EXPECT_EQ(names.MakeCapturePath(S("Capture"), S(".bmp"), o, temp, captures),
              temp + S("2006-08-14 - 16.20.05 ~ Capture (3).bmp"));
}

TEST_F(CaptureNamesTest, TwoProcessesCapturingInTheSameSecondGetApartFilesAtOnce) {
    Prefs p;
    const NamingOptions o = ReadNamingOptions(p.prefs);
    // The two objects share nothing but the folder, so a name held by one can be noticed by the
    // other only through the file on disk.
    CaptureNames other(clock); // another instance sharing the temporary folder
    names.CaptureDatePattern = other.CaptureDatePattern = ProcessDateFormats(p.prefs);
    // A dangling link holds the plain name: it is neither followed nor replaced.
    ASSERT_TRUE(QFile::link(dir.filePath(S("nowhere")), temp + S("2006-08-14 - 16.20.05 ~ A.bmp")));
    // Nothing is written between the two calls: the first name must already be held.
    const QString first = names.MakeCapturePath(S("A"), S(".bmp"), o, temp, captures);
    // Had the first call only checked that its name was free, this one would return the same "
    // (2)". The plain name is out for both: the link occupies it, although an existence check that
    // follows links would report it as free.
    const QString second = other.MakeCapturePath(S("A"), S(".bmp"), o, temp, captures);
    EXPECT_EQ(first, temp + S("2006-08-14 - 16.20.05 ~ A (2).bmp"));
    EXPECT_EQ(second, temp + S("2006-08-14 - 16.20.05 ~ A (3).bmp"));
    // Writing through the link would have created its target, so the target must still be absent.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("nowhere"))));
    for (const QString& path : {first, second}) {
        // isFile() follows links, hence the separate isSymLink() check. The held file is empty
        // until the picture is written, and neither the group nor others may read it.
        const QFileInfo info(path);
        EXPECT_TRUE(info.isFile() && !info.isSymLink()) << path.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
    // The fallback name is held the same way.
    p.tick("AppNaming", false).tick("DateNaming", false);
    const QString unnamed =
        other.MakeCapturePath(S("B"), S(".bmp"), ReadNamingOptions(p.prefs), temp, captures);
    EXPECT_TRUE(QFileInfo(unnamed).isFile()) << unnamed.toStdString();
}

TEST_F(CaptureNamesTest, AFolderThatCannotTakeTheFileIsAnErrorNotAName) {
    Prefs p;
    // Read before the ticks below, so it keeps date and title on while the second set has both
    // off. The two sets send the loop through the normal naming and the fallback.
    const NamingOptions laidOut = ReadNamingOptions(p.prefs);
    p.tick("AppNaming", false).tick("DateNaming", false);
    const NamingOptions unnamed = ReadNamingOptions(p.prefs);
    const QString missing = dir.filePath(S("gone/"));
    for (const NamingOptions& o : {laidOut, unnamed})
        EXPECT_THROW(names.MakeCapturePath(S("A"), S(".bmp"), o, missing, captures),
                     std::runtime_error);
}

TEST_F(CaptureNamesTest, UniqueFallbackLeavesNoPlaceholderAndKeepsTheLabelInTheFolder) {
    Prefs p;
    p.tick("AppNaming", false).tick("DateNaming", false);
    const NamingOptions o = ReadNamingOptions(p.prefs);
    // After both escapings this matches the untouched label `What? - a\b`, two underscores, "tmp"
    // with one to four hexadecimal digits, ".tmp" and then the real extension.
    const QRegularExpression shape(S("^What\\? - a\\\\b__tmp[0-9A-F]{1,4}\\.tmp\\.bmp$"));
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
        const QString path = names.MakeCapturePath(S("What? - a\\b"), S(".bmp"), o, temp, captures);
        ASSERT_TRUE(path.startsWith(temp));
        EXPECT_TRUE(shape.match(path.mid(temp.size())).hasMatch()) << path.toStdString();
        // The label and the clock are the same each time, so only the hexadecimal part can keep
        // the 20 names apart.
        EXPECT_FALSE(seen.contains(path));
        seen << path;
        touch(path);
    }
    // Only the files the captures wrote are there: no empty .tmp files beside them.
    EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 20);
    // An empty label still gets the underscores; a "/" cannot lead out of the folder.
    const QString empty = names.MakeCapturePath({}, S(".bmp"), o, temp, captures);
    EXPECT_TRUE(empty.mid(temp.size()).startsWith(S("__tmp")));
    // Counted files were checked above, before this call and the one with the empty label add
    // theirs. Here the "/" characters must be gone, or the name would point to another folder.
    const QString slash = names.MakeCapturePath(S("../../x/y"), S(".bmp"), o, temp, captures);
    EXPECT_FALSE(slash.mid(temp.size()).contains(QLatin1Char('/')));
    // The fallback does not draw on the counter, so a later numbered capture would still start at
    // 1.
    EXPECT_EQ(names.CaptureCounter, 0u);
}

// The limit counts UTF-8 bytes, not QChars. For "ЖЖЖ" and 5, two letters take 4 bytes and a third
// would make 6, so two remain. The emoji is two QChars but four bytes: after "a" it needs a limit
// of 5, and at 4 it is dropped whole.
TEST(CutToUtf8Bytes, CutsOnlyBetweenCharacters) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, four bytes
    struct Case {
        QString text;
        int maxBytes;
        QString cut;
    };
    const Case cases[] = {
        {S("abc"), 5, S("abc")},
        {S("abc"), 2, S("ab")},
        {S("abc"), 0, QString()},
        {S("ЖЖЖ"), 5, S("ЖЖ")}, // two bytes each: the third would be split
        {S("aЖ"), 2, S("a")},
        {S("a") + emoji, 4, S("a")}, // the surrogate pair stays whole
        {S("a") + emoji, 5, S("a") + emoji},
        {S("€x"), 3, S("€")},
    };
    for (const Case& c : cases) {
        const QString cut = CutToUtf8Bytes(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.cut) << c.text.toStdString() << " " << c.maxBytes;
        // Checks the limit itself as well, so a wrong expected text in the table cannot hide a
        // result that is too long.
        EXPECT_LE(cut.toUtf8().size(), c.maxBytes);
    }
}

// Window titles no file name can hold as they are: every capture still gets a file of its own in
// the folder, which the writer can write (its partial file beside it included) and which can be
// stored and read back, under every naming choice.
TEST_F(CaptureNamesTest, HostileTitlesGiveNamesThatFitAndStayInTheFolder) {
    // The 120 Ж test bytes against characters: with the 24-byte date part and ".bmp" the name has
    // 148 characters but 268 bytes, over a 255-byte limit. The null is added as a QChar because
    // S() would end the text there.
    const QString titles[] = {
        QString(300, QLatin1Char('A')),
        QString(120, QChar(0x0416)), // Ж: two bytes each
        S("before") + QChar(u'\0') + S("after"),
        S("line one\nline two\r\ttab\x7f"),
        S("../.."),
        S("\\/:*?\"<>|"),
        QString(),
    };
    Prefs laidOut;
    Prefs numbered;
    numbered.tick("DateNaming", false);
    Prefs plain;
    plain.tick("DateNaming", false).tick("AppNaming", false);
    const QDir tempDir(temp);
    // Counts successful stores: three choices, seven titles and two rounds make 42.
    int stored = 0;
    for (Prefs* p : {&laidOut, &numbered, &plain}) {
        const NamingOptions o = ReadNamingOptions(p->prefs);
        names.CaptureDatePattern = ProcessDateFormats(p->prefs);
        for (const QString& title : titles) {
            SCOPED_TRACE(title.toStdString() + " date " + std::to_string(o.DateNaming) + " title " +
                         std::to_string(o.AppNaming));
            // Twice: the second capture of the same second gets " (2)" and still fits.
            for (int round = 0; round < 2; ++round) {
                const QString path = names.MakeCapturePath(title, S(".bmp"), o, temp, captures);
                const QFileInfo info(path);
                ASSERT_TRUE(info.isFile());
                // Fails if a title such as "../.." moves the file up or into another folder.
                EXPECT_EQ(info.absoluteDir(), tempDir);
                const QString name = info.fileName();
                // 255 bytes is the usual limit for one file name on common file systems, so the
                // name itself may take at most 244.
                EXPECT_LE(name.toUtf8().size() + 11, 255) << name.toStdString();
                EXPECT_TRUE(name.endsWith(S(".bmp")));
                for (const QChar ch : name)
                    EXPECT_TRUE(ch.unicode() >= 32 && ch.unicode() != 127) << name.toStdString();
                // Half of a surrogate pair would come back from UTF-8 as a replacement character
                // and no longer compare equal.
                EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name); // no character split
                // Guards against cutting too much: at least 40 letters of the title must survive
                // when the title is part of the name.
                if (title.startsWith(QChar(0x0416)) && o.AppNaming) {
                    EXPECT_TRUE(name.contains(QString(40, QChar(0x0416)))) << name.toStdString();
                }

                // Written the way the pictures are written, then stored.
                Write(path, title.toUtf8() + QByteArray::number(round));
                const StoredCapture r = StoreCapture(path, captures);
                ASSERT_TRUE(r.stored) << r.error.toStdString();
                EXPECT_EQ(QFileInfo(r.target).absoluteDir(), QDir(captures));
                EXPECT_EQ(Read(r.target), title.toUtf8() + QByteArray::number(round));
                ++stored;
            }
        }
    }
    // If one stored capture had replaced another, fewer files than stores would remain. Hidden
    // files are included because a title like "../.." may give a name that starts with a dot.
    EXPECT_EQ(QDir(captures).entryList(QDir::Files | QDir::Hidden).size(), stored);
}

TEST_F(CaptureNamesTest, NumberingGoesOnFromTheStoredCapturesWhateverTheirExtension) {
    Prefs p;
    p.tick("DateNaming", false);
    // What earlier runs stored: prepared pictures are PNG or JPEG files.
    touch(captures + S("Clipboard - 00001.png"));
    touch(captures + S("Clipboard - 00002.jpg"));
    touch(captures + S("Capture - 00003.png")); // another label's number stays free for this one
    // Numbers 1 and 2 are taken under other extensions, so the comparison must ignore the
    // extension. The shared counter then stands at 3, and the next label continues with 4.
    EXPECT_EQ(name(p, "Clipboard"), S("Clipboard - 00003.bmp"));
    EXPECT_EQ(name(p, "Capture"), S("Capture - 00004.bmp"));

    // A title cut to fit finds its stored captures as well.
    CaptureNames nextRun(clock);
    const NamingOptions o = ReadNamingOptions(p.prefs);
    const QString longTitle(300, QLatin1Char('L'));
    const QString first = nextRun.BuildCaptureName(longTitle, S(".bmp"), o, captures);
    // Swaps the four characters of ".bmp" for ".png", as if the capture had been prepared and
    // stored.
    touch(captures + first.chopped(4) + S(".png"));
    // Starts from zero, so number 1 must be found taken on disk. That works only if the lookup
    // uses the title as cut for the name; with the full 300 letters it would miss the file and
    // give 00001 again.
    CaptureNames third(clock);
    const QString second = third.BuildCaptureName(longTitle, S(".bmp"), o, captures);
    EXPECT_TRUE(second.endsWith(S(" - 00002.bmp"))) << second.toStdString();
    // Both numbers have five digits, so the title must be cut at the same place both times.
    EXPECT_EQ(second.toUtf8().size(), first.toUtf8().size());
}
