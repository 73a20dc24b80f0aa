// The log panel on the offscreen platform, with scripted dialogs and fake desktop parts.
#include "app/log/UploadLogController.h"
#include "app/log/LogDateText.h"
#include "app/log/LogPanelRule.h"
#include "app/log/UrlLinksPage.h"
#include "platform/fake/FakePlatform.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {

// Text goes through UTF-8 decoding, so byte escapes in a literal, as in the zh_TW case of
// DateTextFollowsTheLocale, become the characters they encode.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Gives each test its own folder, fakes and list widget. SetUp() builds no controller, so a test
// can first put a log file in place or swap a fake and then call start().
class UploadLogPanel : public ::testing::Test {
protected:
    QTemporaryDir dir;
    fake::FakePlatform fakes;
    QTreeWidget window; // stands in for the main window's ListView1
    // Declared last and so destroyed first, while the window, the fakes and the folder it was
    // given still exist.
    std::unique_ptr<UploadLogController> log;

    void SetUp() override {
        // ButtonClickUsesTheListGeometry depends on these numbers: its heights 478 and 654 differ
        // by the 176 set here, and its larger width is the 994.
        window.setGeometry(0, 458, 994, 176);
        // Fixes the locale the controller gets its date format from, so that expected texts such
        // as "12/15/26 4:20:05 PM" do not depend on the machine running the test.
        fakes.clock->loc = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    // Ends in a separator, as callers append names straight to it: NoFileAndNoFolderAreSilent adds
    // "missing/" without one of its own.
    QString appData() const { return dir.path() + QDir::separator(); }
    QString logPath() const { return dir.filePath(QStringLiteral("SendLog.log")); }
    // May be called again within a test. The new controller is then built on the same window
    // before the assignment destroys the old one, and rows already in the widget are not cleared
    // here.
    void start(bool extraInstance = false) {
        log = std::make_unique<UploadLogController>(&window, fakes.platform, appData(),
                                                    extraInstance);
    }
    // A file that cannot be opened yields "<missing>", which keeps it apart from a log that exists
    // but is empty; the check after DeleteAll1Click() relies on that difference.
    QByteArray fileBytes() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Replaces the whole content, since WriteOnly truncates. The bytes are on file when this
    // returns because the QFile closes as it goes out of scope. A failed ASSERT leaves just this
    // helper, not the calling test.
    void writeFile(const QByteArray& bytes) const {
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Three rows with addresses a, b and c.
    void addThree() {
        // One http, one https and one ftp address: the first two are kinds the browser commands
        // open, the third is one they refuse.
        log->AddLog(q("http://h/a"), q("/p/a.png"));
        log->AddLog(q("https://h/b"), q("/p/b.png"));
        log->AddLog(q("ftp://h/c"), q("/p/c.png"));
    }
    // The row must exist: topLevelItem() returns null for an index out of range, and the result is
    // used at once.
    void select(int row) {
        window.clearSelection();
        window.topLevelItem(row)->setSelected(true);
    }
    // Cells come in the order date, file, comment, address, so [2] is the comment and [3] the
    // address. A row out of range throws from at().
    QStringList row(int r) const { return log->Table().rows.at(static_cast<size_t>(r)); }
};

TEST_F(UploadLogPanel, ListAndMenuAreSetUp) {
    start();
    ASSERT_EQ(window.columnCount(), 4);
    const int widths[] = {125, 300, 350, 190};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(window.headerItem()->text(c), UploadLogCaptions()[c]);
        EXPECT_EQ(window.columnWidth(c), widths[c]);
    }
    EXPECT_EQ(window.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(window.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(window.toolTip(), q("Right-click for menu"));

    // Separators are written as "-", so the one comparison below checks the groups as well as the
    // texts and their order.
    QStringList texts;
    for (const QAction* a : log->PopupMenu2()->actions())
        texts << (a->isSeparator() ? q("-") : a->text());
    EXPECT_EQ(texts, (QStringList{q("Open URL in browser"), q("Copy URL to clipboard"),
                                  q("Edit Comment"), q("Delete selected"), q("Delete All"), q("-"),
                                  q("Copy all URLs to clipboard"), q("Open all URLs in browser"),
                                  q("Build html with URL links"), q("-"), q("Delete from host")}));
    EXPECT_EQ(log->PopupMenu2()->defaultAction()->text(), q("Open URL in browser"));
    // An action's font is a property apart from its being the menu's default, so both are checked.
    EXPECT_TRUE(log->PopupMenu2()->defaultAction()->font().bold());
    log->SetPopupMenu2Tag(1);
    EXPECT_EQ(log->PopupMenu2Tag(), 1);
}

TEST_F(UploadLogPanel, AddLogAppendsRowsAndSavesThem) {
    start();
    log->AddLog(q("http://h/1"), q("/tmp/one.png"));
    // Exactly midnight: the date text then has no time part, which is why the second row expects
    // just "12/16/26" while the first has date and time.
    fakes.clock->current = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
    log->AddLog(QString(), q("/tmp/two.png"));
    EXPECT_EQ(log->Table().rows,
              (std::vector<QStringList>{
                  {q("12/15/26 4:20:05 PM"), q("/tmp/one.png"), QString(), q("http://h/1")},
                  {q("12/16/26"), q("/tmp/two.png"), QString(), QString()}}));
    // Reading the file back and comparing it with the table shows that AddLog saved by itself,
    // without tying the test to the exact bytes.
    EXPECT_EQ(ParseListViewXML(fileBytes(), UploadLogCaptions()), log->Table().rows);
}

TEST_F(UploadLogPanel, DateTextFollowsTheLocale) {
    const QDateTime afternoon(QDate(2026, 3, 4), QTime(16, 20, 5));
    // The time zone is left out with whatever only frames it: brackets, a separator.
    struct Case {
        const char* locale;
        // UTF-8 bytes. Where a digit follows a \x escape, the literal is split in two, as before
        // "4:20:05" in the zh_TW case; otherwise the 4 would be read as one more hex digit of the
        // escape.
        const char* text;
    } cases[] = {
        {"en_US", "3/4/26 4:20:05 PM"},
        {"de_DE", "04.03.26 16:20:05"},
        {"ca_ES", "4/3/26 16:20:05"},         // "H:mm:ss (t)"
        {"eu_ES", "26/3/4 16:20:05"},         // "HH:mm:ss (t)"
        {"nds_DE", "4.03.26 Klock 16.20:05"}, // "'Klock' H.mm:ss (t)"
        {"zh_TW", "2026/3/4 \xE4\xB8\x8B\xE5\x8D\x88"
                  "4:20:05"},                   // "Bh:mm:ss [t]"
        {"be_BY", "4.03.26 16:20:05"},          // "HH:mm:ss, t"
        {"sq_AL", "4.3.26 4:20:05 E PASDITES"}, // "h:mm:ss AP, t"
        {"zh_CN", "2026/3/4 16:20:05"},         // "t HH:mm:ss"
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogDateText(afternoon, QLocale(q(c.locale))), q(c.text)) << c.locale;

    // The time is dropped for exact midnight, not for a time that merely prints as zeros: one
    // millisecond later the text keeps "00:00:00".
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(LogDateText(QDateTime(QDate(2026, 3, 4), QTime(0, 0, 0, 1)), german),
              q("04.03.26 00:00:00"));
    EXPECT_EQ(LogDateText(QDateTime(QDate(2026, 3, 4), QTime(0, 0)), german), q("04.03.26"));
}

TEST_F(UploadLogPanel, LoadsTheFileAtStart) {
    // The item has no file name and no comment element. The row must still come out with four
    // cells, the two absent ones empty.
    writeFile("<LVItem>\r\n  <Date>d</Date>\r\n  <URL>http://h/x</URL>\r\n</LVItem>\r\n");
    start();
    EXPECT_TRUE(log->LoadLoggingLog());
    EXPECT_EQ(log->Table().rows,
              (std::vector<QStringList>{{q("d"), QString(), QString(), q("http://h/x")}}));
    EXPECT_TRUE(fakes.dialogs->shown.empty());
}

TEST_F(UploadLogPanel, NoFileAndNoFolderAreSilent) {
    start();
    // A log that does not exist yet counts as a successful load of no rows, unlike one that exists
    // but cannot be read (see UnreadableLogIsNeverOverwritten).
    EXPECT_TRUE(log->LoadLoggingLog());
    EXPECT_EQ(window.topLevelItemCount(), 0);

    log = std::make_unique<UploadLogController>(&window, fakes.platform, appData() + q("missing/"),
                                                false);
    // With the folder absent, adding a row neither creates the file nor shows a dialog.
    log->AddLog(q("http://h/1"), q("f"));
    EXPECT_FALSE(QFile::exists(appData() + q("missing/SendLog.log")));
    EXPECT_TRUE(fakes.dialogs->shown.empty());
}

TEST_F(UploadLogPanel, EditCommentSavesAlsoWhenCancelled) {
    start();
    addThree();
    select(1);
    // One answer for each of the two edits below; std::nullopt stands for a cancelled dialog.
    fakes.dialogs->inputAnswers = {q("new comment"), std::nullopt};
    log->EditComment1Click();
    ASSERT_EQ(fakes.dialogs->shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs->shown[0].what, q("input"));
    EXPECT_EQ(fakes.dialogs->shown[0].text, q("Edit Comment"));
    EXPECT_EQ(row(1)[2], q("new comment"));
    EXPECT_EQ(ParseListViewXML(fileBytes(), UploadLogCaptions()), log->Table().rows);

    // Junk in place of the log makes the next save visible: the file can match the table again
    // afterwards only if the cancelled edit wrote it too.
    writeFile("marker");
    log->EditComment1Click(); // cancelled
    // The second dialog was offered the comment as the first edit left it.
    EXPECT_EQ(fakes.dialogs->shown.back().extra, q("new comment"));
    EXPECT_EQ(row(1)[2], q("new comment"));
    EXPECT_EQ(ParseListViewXML(fileBytes(), UploadLogCaptions()), log->Table().rows);
}

TEST_F(UploadLogPanel, DeleteKeyDeletesOnlyTheSelectedRow) {
    start();
    addThree();
    // Overwrites what addThree() saved, so that any write by the key press below would show as a
    // change of these bytes.
    writeFile("marker");
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(window.topLevelItemCount(), 3);
    EXPECT_EQ(fileBytes(), QByteArray("marker")); // nothing selected: nothing written

    select(0);
    QTest::keyClick(&window, Qt::Key_Delete);
    ASSERT_EQ(window.topLevelItemCount(), 2);
    EXPECT_EQ(row(0)[3], q("https://h/b"));
    EXPECT_EQ(ParseListViewXML(fileBytes(), UploadLogCaptions()), log->Table().rows);

    log->DeleteAll1Click();
    EXPECT_EQ(window.topLevelItemCount(), 0);
    // Deleting all rows leaves an empty file rather than removing it; fileBytes() would give
    // "<missing>" for a removed one.
    EXPECT_EQ(fileBytes(), QByteArray());
}

TEST_F(UploadLogPanel, CopyCommands) {
    start();
    log->CopyallURLstoclipboard1Click();
    EXPECT_EQ(fakes.clipboard->textValue, QString());
    addThree();
    log->CopyURLtoclipboard1Click(); // nothing selected
    EXPECT_EQ(fakes.clipboard->textValue, QString());
    log->CopyallURLstoclipboard1Click();
    // Every address, the last included, ends in CR LF. Copying a single address, as below, adds no
    // line end.
    EXPECT_EQ(fakes.clipboard->textValue, q("http://h/a\r\nhttps://h/b\r\nftp://h/c\r\n"));
    select(1);
    log->CopyURLtoclipboard1Click();
    EXPECT_EQ(fakes.clipboard->textValue, q("https://h/b"));
}

namespace {

// A clipboard that keeps at most `limit` characters after the program ends.
class SmallKeepingClipboard final : public Clipboard {
public:
    explicit SmallKeepingClipboard(qsizetype limit) : limit_(limit) {}
    void setText(const QString& text) override { text_ = text; }
    QString text() const override { return text_; }
    void setImage(const QImage&) override {}
    bool hasImage() const override { return false; }
    QImage image() const override { return {}; }
    // Judges the length alone and does not touch the stored text, so a test can see that text was
    // copied even when the answer is TooLarge.
    AfterExit afterExit(const QString& text) const override {
        return text.size() <= limit_ ? AfterExit::Kept : AfterExit::TooLarge;
    }

private:
    qsizetype limit_;
    QString text_;
};

} // namespace

// Text copied that will not outlive the program is still copied, and the status line says so.
TEST_F(UploadLogPanel, CopiedTextTooLargeToKeepIsReported) {
    auto* clipboard = new SmallKeepingClipboard(12); // one address fits, all three do not
    // The platform owns the clipboard from here on; the raw pointer is kept for reading the text
    // back. Swapped in before start(), so the controller does not begin with the earlier one.
    fakes.platform.clipboard.reset(clipboard);
    start();
    addThree();
    QSignalSpy status(log.get(), &UploadLogController::statusText);
    select(1);
    log->CopyURLtoclipboard1Click();
    EXPECT_EQ(clipboard->text(), q("https://h/b"));
    // Text that fits is copied without a word on the status line, so the single message counted
    // below comes from copying all addresses.
    EXPECT_EQ(status.size(), 0);
    log->CopyallURLstoclipboard1Click();
    EXPECT_EQ(clipboard->text(), q("http://h/a\r\nhttps://h/b\r\nftp://h/c\r\n"));
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(),
              q("The copied text is too large to keep after the program ends"));
}

TEST_F(UploadLogPanel, OpensOnlyWebAddressesAndSaysWhy) {
    start();
    addThree();
    QSignalSpy status(log.get(), &UploadLogController::statusText);

    // A refused address gives a status message that names it, and nothing reaches the shell.
    select(2); // ftp
    log->OpenURLinbrowser1Click();
    EXPECT_TRUE(fakes.shell->openedUrls.isEmpty());
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0][0].toString().contains(q("ftp://h/c")));

    select(1);
    const QRect second = window.visualItemRect(window.topLevelItem(1));
    // Mouse events of an item view arrive at its viewport, and visualItemRect() gives viewport
    // coordinates, so the click goes there and not to the window itself.
    QTest::mouseDClick(window.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(fakes.shell->openedUrls, QStringList{q("https://h/b")});

    fakes.shell->openedUrls.clear();
    log->OpenallURLsinbrowser1Click();
    EXPECT_EQ(fakes.shell->openedUrls, (QStringList{q("http://h/a"), q("https://h/b")}));
    // The double click added no message; opening all added one, for the ftp row it passed over. It
    // still opened the two web addresses.
    EXPECT_EQ(status.size(), 2);

    // No browser on the desktop: said once, and the other addresses are not tried.
    fakes.shell->noBrowser = true;
    fakes.shell->openedUrls.clear();
    log->OpenallURLsinbrowser1Click();
    // The fake records the address although no browser starts, so one entry means one attempt: the
    // https row was not tried after the http row failed.
    EXPECT_EQ(fakes.shell->openedUrls, QStringList{q("http://h/a")});
    select(1);
    log->OpenURLinbrowser1Click();
    // Two earlier messages, one for opening all and one for the single address. The ftp row adds
    // none this time, as the run stopped before reaching it.
    ASSERT_EQ(status.size(), 4);
    EXPECT_EQ(status[2][0].toString(), q("No web browser could be started (install xdg-utils)"));
    EXPECT_EQ(status[3][0].toString(), status[2][0].toString());
}

TEST_F(UploadLogPanel, OnlySingleLineHttpAddressesGoToTheBrowser) {
    struct Case {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://h/a", true},
        {"HTTPS://h/b?x=1", true},
        {"ftp://h/c", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://h/a\nhttp://other.example/", false},
        {"https://", false},
        {"h/a", false},
        {"", false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Empties the widget directly, so each case has a single row and the selected-row command
        // and the open-all command judge the same address.
        window.clear();
        log->AddLog(q(c.address), q("/p/a.png"));
        select(0);
        fakes.shell->openedUrls.clear();
        log->OpenURLinbrowser1Click();
        EXPECT_EQ(fakes.shell->openedUrls, c.opened ? QStringList{q(c.address)} : QStringList{});
        fakes.shell->openedUrls.clear();
        log->OpenallURLsinbrowser1Click();
        EXPECT_EQ(fakes.shell->openedUrls, c.opened ? QStringList{q(c.address)} : QStringList{});
    }
}

TEST_F(UploadLogPanel, BuildHtmlWritesThePageAndOpensIt) {
    start();
    const QString page = dir.filePath(q("links.html"));

    log->BuildhtmlwithURLlinks1Click(); // cancelled
    EXPECT_FALSE(QFile::exists(page));
    ASSERT_EQ(fakes.dialogs->shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs->shown[0].extra, q("html files (*.html)"));

    fakes.dialogs->saveAnswers = {page};
    log->BuildhtmlwithURLlinks1Click(); // no rows: an empty page
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray());
    // Closed so that the same QFile can be opened again below and read the rewritten page from its
    // start.
    f.close();
    EXPECT_EQ(fakes.shell->openedPaths, QStringList{page});

    log->AddLog(q("http://h/a"), q("f"));
    select(0);
    fakes.dialogs->inputAnswers = {q("C")};
    log->EditComment1Click();
    fakes.dialogs->saveAnswers = {page};
    log->BuildhtmlwithURLlinks1Click();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole page is this one line: the comment follows the address in brackets, and the line
    // ends in CR LF.
    EXPECT_EQ(f.readAll(), QByteArray("<a href=\"http://h/a\">http://h/a (C)</a><p>\r\n"));
}

TEST_F(UploadLogPanel, HtmlEscapesAddressAndComment) {
    struct Case {
        UrlLink link;
        QByteArray line;
    } cases[] = {
        {{q("http://h/?a=1&b=2"), q("<script>alert(1)</script> & \"q\"")},
         "<a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&amp;b=2 "
         "(&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;)</a><p>\r\n"},
        {{q("http://h/\"><script>"), q("c")},
         "<a href=\"\">http://h/&quot;&gt;&lt;script&gt; (c)</a><p>\r\n"},
        {{q("javascript:alert(1)"), q("c")}, "<a href=\"\">javascript:alert(1) (c)</a><p>\r\n"},
        {{QString(), QString()}, "<a href=\"\"> ()</a><p>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlLinksPage({c.link}), c.line);
}

TEST(LogPanelRule, ShowsAndHidesBothWays) {
    const LogPanelGeometry g; // ListView1 at 0,458 994x176, FilesList 486 wide
    struct Case {
        QSize before;
        // True when there are no pending files to show. The width then changes along with the
        // height; otherwise it stays at 994.
        bool pendingEmpty;
        QSize after;
    } cases[] = {
        {{490, 478}, true, {994, 654}},  // show with the pending panel closed: both grow
        {{994, 654}, true, {490, 478}},  // hide with no pending files: both shrink back
        {{994, 654}, false, {994, 478}}, // hide with files pending: only the height
        {{994, 478}, false, {994, 654}}, // show with the pending panel open: only the height
    };
    // No flag says whether the log is open, so the rule has to tell from the size before. Showing
    // adds the list's height, 478 + 176 = 654, and hiding takes it off again. The narrow width 490
    // is the 486 of FilesList plus 4.
    for (const Case& c : cases)
        EXPECT_EQ(LogPanelToggledSize(c.before, g, c.pendingEmpty), c.after)
            << c.before.width() << "x" << c.before.height();
}

TEST_F(UploadLogPanel, ButtonClickUsesTheListGeometry) {
    start();
    // The list's position and size come from the widget set up in SetUp(); the caller passes the
    // window size, the 486 of FilesList and whether the pending panel is empty.
    EXPECT_EQ(log->MNImgButton1Click({490, 478}, 486, true), QSize(994, 654));
    EXPECT_EQ(log->MNImgButton1Click({994, 654}, 486, true), QSize(490, 478));
}

TEST_F(UploadLogPanel, ExtraInstanceNeitherReadsNorWrites) {
    const QByteArray original = "<LVItem>\r\n  <Date>first</Date>\r\n</LVItem>\r\n";
    writeFile(original);
    start(true);
    EXPECT_FALSE(window.isEnabled());
    // Reports success although the row in the file is not loaded: for an extra instance, skipping
    // the file is no failure.
    EXPECT_TRUE(log->LoadLoggingLog());
    EXPECT_EQ(window.topLevelItemCount(), 0);
    log->AddLog(q("http://h/1"), q("f"));
    EXPECT_EQ(window.topLevelItemCount(), 1); // lives in memory only
    select(0);
    log->Deleteselected1Click();
    log->DeleteAll1Click();
    // Adding, deleting one row and deleting all have each run by now, and the first instance's
    // file still has its bytes unchanged.
    EXPECT_EQ(fileBytes(), original);
    // The panel button does nothing here either: the size comes back as it went in, where a full
    // instance would return 994 by 654.
    EXPECT_EQ(log->MNImgButton1Click({490, 478}, 486, true), QSize(490, 478));
}

TEST_F(UploadLogPanel, FailedSaveIsReported) {
    start();
    // A folder in the log's place makes the save fail for any user; taking away write permission
    // would not stop root.
    ASSERT_TRUE(QDir().mkdir(logPath())); // the log's name is taken by a folder
    log->AddLog(q("http://h/1"), q("f"));
    EXPECT_FALSE(log->SaveLoggingLog());
    ASSERT_FALSE(fakes.dialogs->messages().isEmpty());
    EXPECT_TRUE(fakes.dialogs->messages()[0].startsWith(q("File error: ")));
}

TEST_F(UploadLogPanel, UnreadableLogIsNeverOverwritten) {
    ASSERT_TRUE(QDir().mkdir(logPath())); // exists but cannot be read as a file
    start();
    EXPECT_FALSE(log->LoadLoggingLog());
    EXPECT_EQ(fakes.dialogs->messages().size(), 1);
    // Attached after the failed load, so the one message counted below belongs to AddLog.
    QSignalSpy status(log.get(), &UploadLogController::statusText);
    log->AddLog(q("http://h/1"), q("f"));
    // After a failed load, adding a row does not save. That is said on the status line, not in
    // another dialog, so the count of dialog messages below is still 1.
    EXPECT_EQ(status.size(), 1);
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
    EXPECT_EQ(fakes.dialogs->messages().size(), 1);
}

// A log as large as no use makes it (a damaged file, another program's) is not read into
// memory, and this session leaves it alone.
TEST_F(UploadLogPanel, ALogAboveTheCapIsRefusedAndNeverOverwritten) {
    {
        QFile f(logPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte above the cap, the smallest size that must be refused.
        ASSERT_TRUE(f.resize(kUploadLogMaxBytes + 1)); // sparse: costs no disk
    }
    start();
    EXPECT_FALSE(log->LoadLoggingLog());
    ASSERT_EQ(fakes.dialogs->messages().size(), 1);
    EXPECT_TRUE(fakes.dialogs->messages()[0].contains(q("larger than 32 MB")))
        << fakes.dialogs->messages()[0].toStdString();
    log->AddLog(q("http://h/1"), q("f"));
    // A save would have replaced the file with one short row, so the unchanged size shows that
    // none took place.
    EXPECT_EQ(QFileInfo(logPath()).size(), kUploadLogMaxBytes + 1);
}

// A save killed before its rename leaves "SendLog.log.XXXXXX" beside the log; the full instance
// removes such files of its own at start, and nothing else.
TEST_F(UploadLogPanel, LeftoverSavesGoAtStart) {
    const auto touch = [this](const QString& name, bool old) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<LVItem>\r\n");
        ASSERT_TRUE(f.flush()); // a later flush would write the time anew
        // One hour back marks the file as left by an earlier run; without this the file has the
        // present time, like a save still under way.
        if (old) {
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                      QFileDevice::FileModificationTime));
        }
    };
    // Both names fit the pattern for leftovers: the log's name, a dot and six letters or digits.
    touch(q("SendLog.log.Ab12Cd"), true);
    touch(q("SendLog.log.zzzzzz"), true);
    // Each name misses in one way: five characters, seven, a "-" among the six, an X where the dot
    // belongs, another base name. The last fits the pattern and is kept for its age alone.
    const QStringList kept = {q("SendLog.log.Ab12C"),  q("SendLog.log.Ab12Cde"),
                              q("SendLog.log.Ab-2Cd"), q("SendLog.logXAb12Cd"),
                              q("Other.log.Ab12Cd"),   q("SendLog.log.New123")};
    for (const QString& name : kept)
        touch(name, name != q("SendLog.log.New123")); // a save of this very run may be under way
    // The link's own name fits and its target is an hour old, so neither name nor the target's age
    // explains why it stays: a link is not a leftover save.
    ASSERT_TRUE(
        QFile::link(dir.filePath(q("Other.log.Ab12Cd")), dir.filePath(q("SendLog.log.Lnk123"))));
    // A folder whose name fits the pattern must stay as well.
    ASSERT_TRUE(QDir(dir.path()).mkdir(q("SendLog.log.Dir123")));

    start(true); // an extra instance leaves them
    EXPECT_TRUE(log->LoadLoggingLog());
    EXPECT_TRUE(QFile::exists(dir.filePath(q("SendLog.log.Ab12Cd"))));

    // The full instance now takes the place of the extra one, on the same folder.
    start();
    EXPECT_TRUE(log->LoadLoggingLog());
    EXPECT_FALSE(QFile::exists(dir.filePath(q("SendLog.log.Ab12Cd"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(q("SendLog.log.zzzzzz"))));
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    // isSymLink() looks at the link itself, while QFile::exists() would follow it and answer for
    // the target.
    EXPECT_TRUE(QFileInfo(dir.filePath(q("SendLog.log.Lnk123"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(q("SendLog.log.Dir123"))).isDir());
    EXPECT_TRUE(fakes.dialogs->shown.empty());
}

} // namespace
