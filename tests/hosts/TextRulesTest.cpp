// The text rules of the host conversations: SizeText, the response-as-text rule, the scraping
// helpers, and the taskbar and progress-bar operations.
#include "hosts/HostWindow.h"
#include "hosts/Scraping.h"
#include "hosts/SizeText.h"
#include "hosts/UploadProgress.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

using State = TaskbarProgress::State;

TEST(SizeText, Table) {
    struct Case {
        std::uint64_t n;
        const char* dot;
    };
    // The values sit on both sides of each unit's limit. Digits are cut, not rounded: 1048575 /
    // 1024 is 1023.999 and shows as 1023.99, and 5000000 bytes are 4.768 MB but show as 4.76. GB
    // is the largest unit, so 5 * 1024 GB stays 5120.00 GB.
    for (const Case c :
         {Case{0, "0 Bytes"}, Case{1023, "1023 Bytes"}, Case{1024, "1.00 KB"},
          Case{1536, "1.50 KB"}, Case{1048575, "1023.99 KB"}, Case{1048576, "1.00 MB"},
          Case{5000000, "4.76 MB"}, Case{1073741823, "1023.99 MB"}, Case{1073741824, "1.00 GB"},
          Case{5ull * 1024 * 1024 * 1024 * 1024, "5120.00 GB"}}) {
        EXPECT_EQ(SizeText(c.n, QLatin1Char('.')), QLatin1String(c.dot)) << c.n;
    }
    EXPECT_EQ(SizeText(1024, QLatin1Char(',')), QStringLiteral("1,00 KB"));
    EXPECT_EQ(SizeTextSeparator(QLocale(QLocale::German)), QLatin1Char(','));
    EXPECT_EQ(SizeTextSeparator(QLocale::c()), QLatin1Char('.'));
    // The separator can also come from a clock, whose locale decides it; French gives the comma.
    fake::FakeClock clock;
    clock.loc = QLocale(QLocale::French);
    EXPECT_EQ(SizeText(1536, SizeTextSeparator(clock)), QStringLiteral("1,50 KB"));
}

TEST(ResponseText, LinesAreRejoinedWithCrLfAndCutAtZero) {
    struct Case {
        QByteArray in;
        const char* out;
    };
    // CR, LF and CR LF each end a line, and an unfinished last line gets its CR LF too, while
    // empty input stays empty. A byte order mark selects the encoding and is dropped. The zero
    // bytes of UTF-16 text do not cut it, so the cut applies to decoded characters.
    const Case cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r\n", "a\r\nb\r\n"},
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {QByteArray("ab\0cd", 5), "ab\r\n"},
        {"\xEF\xBB\xBFz\n", "z\r\n"},
        {QByteArray("\xFF\xFEh\0i\0\n\0", 8), "hi\r\n"},
        {QByteArray("\xFE\xFF\0h\0i", 6), "hi\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResponseText(c.in), QString::fromUtf8(c.out)) << c.in.toHex().toStdString();
    // The last line end closes a line and does not open an empty one, but an empty line before it
    // is kept.
    EXPECT_EQ(TextLines(QStringLiteral("x\r\n215\r\n")),
              (QStringList{QStringLiteral("x"), QStringLiteral("215")}));
    EXPECT_EQ(TextLines(QStringLiteral("x\n\n")), (QStringList{QStringLiteral("x"), QString()}));
}

TEST(Scraping, PositionsCutsAndTakes) {
    const QString t = QStringLiteral("ab\"cd\"ef");
    // Positions count from 1, which leaves 0 free for "not found".
    EXPECT_EQ(Pos(QStringLiteral("ab"), t), 1);
    EXPECT_EQ(Pos(QStringLiteral("cd"), t), 4);
    EXPECT_EQ(Pos(QStringLiteral("zz"), t), 0);
    QString cut = t;
    // The cut takes the searched text with it: everything through the first quote goes, and the
    // rest starts at cd.
    EXPECT_TRUE(CutThrough(cut, QStringLiteral("\"")));
    EXPECT_EQ(cut, QStringLiteral("cd\"ef"));
    bool found = false;
    EXPECT_EQ(TakeUpTo(cut, QStringLiteral("\""), &found), QStringLiteral("cd"));
    EXPECT_TRUE(found);
    // An empty result alone could also mean that nothing stood before the mark; the flag tells a
    // missing mark apart.
    EXPECT_EQ(TakeUpTo(QStringLiteral("cd"), QStringLiteral("\""), &found), QString());
    EXPECT_FALSE(found);
    QString untouched = t;
    EXPECT_FALSE(CutThrough(untouched, QStringLiteral("zz")));
    EXPECT_EQ(untouched, t);
    // Lower-casing for a search keeps every position.
    const QString mixed = QString::fromUtf8("\xC4\xB0X<INPUT>");
    // The first character is U+0130, whose full Unicode lower case is two characters. That would
    // shift everything behind it, and a position found in the lowered copy would no longer fit the
    // original.
    EXPECT_EQ(AsciiLower(mixed).size(), mixed.size());
    EXPECT_EQ(AsciiLower(mixed).mid(1), QStringLiteral("x<input>"));
}

TEST(TaskbarProgressOps, StatesPassOnlyWhenTheyChange) {
    fake::FakeTaskbar bar;
    TaskbarProgressOps ops(bar);
    ops.ClearTaskbarProgress(); // already 0: nothing passed
    ops.SetTaskbarProgressState(1);
    ops.SetTaskbarProgressState(1);
    ops.SetTaskbarProgressState(4);
    ops.SetTaskbarProgress(100, 100);
    ops.ClearTaskbarProgress();
    // Five state calls leave three entries: clearing at 0 and the second 1 change nothing. The
    // numbers 1, 4 and 0 arrive as Indeterminate, Error and None.
    EXPECT_EQ(bar.states, (std::vector<State>{State::Indeterminate, State::Error, State::None}));
    // Clearing resets the state but not the amounts, so the last 100 remains.
    EXPECT_EQ(bar.done, 100u);
    EXPECT_EQ(ops.state(), 0);

    // With no taskbar available, neither states nor amounts are passed on.
    fake::FakeTaskbar none;
    none.isAvailable = false;
    TaskbarProgressOps off(none);
    off.SetTaskbarProgressState(4);
    off.SetTaskbarProgress(5, 10);
    EXPECT_TRUE(none.states.empty());
    EXPECT_EQ(none.total, 0u);
}

TEST(HttpCli1SendData, MovesTheBarAndMirrorsItUnlessIndeterminate) {
    for (const bool available : {true, false}) {
        fake::FakeTaskbar bar;
        bar.isAvailable = available;
        TaskbarProgressOps ops(bar);
        PlainHostWindow w;
        w.setProgressMaximum(1000);
        w.setProgressPosition(0);
        HttpCli1SendData(w, ops, 300);
        EXPECT_EQ(w.progressPosition(), 300);
        EXPECT_EQ(bar.done, available ? 300u : 0u);
        EXPECT_EQ(bar.total, available ? 1000u : 0u);
        // The argument is added to the position: 300 + 900 would be 1200, which is held at the
        // maximum of 1000.
        HttpCli1SendData(w, ops, 900);
        EXPECT_EQ(w.progressPosition(), 1000) << "kept within the maximum";
        ops.SetTaskbarProgressState(1);
        // The earlier calls left an amount here; setting it to 0 makes any further update visible.
        bar.done = 0;
        w.setProgressPosition(0);
        HttpCli1SendData(w, ops, 10);
        EXPECT_EQ(w.progressPosition(), 10);
        EXPECT_EQ(bar.done, 0u) << "indeterminate: the taskbar does not follow";
    }
}

} // namespace
} // namespace vimbra
