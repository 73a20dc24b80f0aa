// The line-oriented XML reader and the upload-log file.
#include "storage/LibraryXML.h"
#include "storage/UploadLogFile.h"
#include "uplog/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace vimbra;

namespace {

using Rows = std::vector<QStringList>;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QByteArray encode(const QString& text, QStringEncoder::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// Reads Date, Filename, Comment and URL of every LVItem record.
Rows readRecords(const QByteArray& bytes, unsigned mode) {
    TLibXML xml;
    xml.LoadFromBytes(bytes);
    xml.IndexElements(QStringLiteral("LVItem"), mode);
    Rows rows;
    for (int k = 1; k <= xml.ElementCount(); ++k) {
        xml.SelectElement(k);
        QStringList row;
        for (const QString& caption : UploadLogCaptions())
            row << xml.GetValue(caption);
        rows.push_back(row);
    }
    return rows;
}

const QByteArray kSixLines = "<LVItem>\r\n"
                             "  <Date>15.12.26 16:20:05</Date>\r\n"
                             "  <Filename>/tmp/a.png</Filename>\r\n"
                             "  <Comment>hello</Comment>\r\n"
                             "  <URL>http://h/a</URL>\r\n"
                             "</LVItem>\r\n";
const QStringList kSixLinesRow{q("15.12.26 16:20:05"), q("/tmp/a.png"), q("hello"),
                               q("http://h/a")};

struct ReadCase {
    const char* name;
    QByteArray bytes;
    unsigned mode;
    Rows expected;
};

TEST(LibraryXML, ReadsRecordsByTheLineRules) {
    const QStringList empty4{QString(), QString(), QString(), QString()};
    const QString sixLines = QString::fromUtf8(kSixLines);
    const ReadCase cases[] = {
        {"record over six lines", kSixLines, 0, {kSixLinesRow}},
        {"record on one line",
         "<LVItem><Date>d</Date><Filename>f</Filename><Comment>c</Comment><URL>u</URL></LVItem>",
         0,
         {{q("d"), q("f"), q("c"), q("u")}}},
        {"children in another order, extra child ignored",
         "<LVItem>\n<URL>u</URL>\n<Extra>x</Extra>\n<Date>d</Date>\n</LVItem>\n",
         0,
         {{q("d"), QString(), QString(), q("u")}}},
        {"record tag with an attribute is no record",
         "<LVItem id=\"1\">\r\n  <Date>d</Date>\r\n</LVItem>\r\n",
         0,
         {}},
        {"child with an attribute reads empty",
         "<LVItem>\r\n  <Date id=\"1\">d</Date>\r\n</LVItem>\r\n",
         0,
         {empty4}},
        {"CDATA markers are dropped",
         "<LVItem>\r\n  <Comment><![CDATA[a<b & c]]></Comment>\r\n</LVItem>\r\n",
         0,
         {{QString(), QString(), q("a<b & c"), QString()}}},
        {"\"]]>\" inside a value is lost",
         "<LVItem>\r\n  <Comment>x]]>y]]]]>>z</Comment>\r\n</LVItem>\r\n",
         0,
         {{QString(), QString(), q("xyz"), QString()}}},
        {"character reference stays undecoded",
         "<LVItem>\r\n  <Comment>a &lt; b &amp;</Comment>\r\n</LVItem>\r\n",
         0,
         {{QString(), QString(), q("a &lt; b &amp;"), QString()}}},
        {"record tags in any letter case",
         "<lvITEM>\r\n  <Date>x</Date>\r\n</LVitem>\r\n",
         0,
         {{q("x"), QString(), QString(), QString()}}},
        {"child tags in another case read empty",
         "<LVItem>\r\n  <date>x</date>\r\n  <URL>u</url>\r\n</LVItem>\r\n",
         0,
         {{QString(), QString(), QString(), QString()}}},
        {"text around the records",
         "junk <Date>no</Date>\r\n" + kSixLines + "between\r\n" + kSixLines +
             "after <URL>no</URL>\r\n",
         0,
         {kSixLinesRow, kSixLinesRow}},
        {"empty file", "", 0, {}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF<LVItem>\n  <Comment>gr\xC3\xBC\xC3\x9F</Comment>\n</LVItem>",
         0,
         {{QString(), QString(), q("gr\xC3\xBC\xC3\x9F"), QString()}}},
        {"UTF-16 LE mark", encode(sixLines, QStringEncoder::Utf16LE), 0, {kSixLinesRow}},
        {"UTF-16 BE mark", encode(sixLines, QStringEncoder::Utf16BE), 0, {kSixLinesRow}},
        {"lone CR and lone LF break lines",
         "<LVItem>\r  <Date>d</Date>\n  <URL>u</URL>\r\n</LVItem>",
         0,
         {{q("d"), QString(), QString(), q("u")}}},
        {"a zero character ends the text",
         kSixLines + QByteArray("\0", 1) + kSixLines,
         0,
         {kSixLinesRow}},
        {"closing line before any opening line is skipped",
         "</LVItem>\r\n" + kSixLines,
         0,
         {kSixLinesRow}},
        {"record without closing line reads empty",
         "x\r\n<LVItem>\r\n  <Date>d</Date>\r\n",
         0,
         {empty4}},
        {"unclosed record on line 0 reads line 0 only",
         "<LVItem><Date>d</Date>\r\n  <URL>u</URL>\r\n",
         0,
         {{q("d"), QString(), QString(), QString()}}},
        {"child whose closing tag is on the next line reads empty",
         "<LVItem>\r\n  <Comment>a\r\nb</Comment>\r\n</LVItem>\r\n",
         0,
         {empty4}},
        {"mode 1 keeps one-line records",
         "<LVItem><Date>d</Date><URL><![CDATA[u]]></URL></LVItem>",
         1,
         {{q("d"), QString(), QString(), q("u")}}},
        {"mode 1 drops records over several lines", kSixLines, 1, {}},
        {"mode 2 breaks after every closing tag",
         "lead<LVItem><Date>a</Date></LVItem><LVItem><Date>b</Date></LVItem>tail",
         2,
         {{q("a"), QString(), QString(), QString()}, {q("b"), QString(), QString(), QString()}}},
        {"mode 1 child without \">\" ends the line",
         "<LVItem><Date>a</Date><URL</LVItem>",
         1,
         {{q("a"), QString(), QString(), QString()}}},
        {"mode 2 child without \">\" ends the line",
         "<LVItem><Date>a</Date><Comment<URL</LVItem>\r\n<LVItem><URL>u</URL></LVItem>",
         2,
         {{q("a"), QString(), QString(), QString()}, {QString(), QString(), QString(), q("u")}}},
        {"unknown mode acts as mode 0", kSixLines, 7, {kSixLinesRow}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readRecords(c.bytes, c.mode), c.expected);
    }
}

TEST(LibraryXML, GetValueCutsByExactCase) {
    TLibXML xml;
    xml.LoadFromBytes("<LVItem>\r\n  <Date>x</Date>\r\n  <URL>u</URL>\r\n</LVItem>\r\n"
                      "<LVItem>\r\n  <date>x</date>\r\n</LVItem>\r\n");
    xml.IndexElements(QStringLiteral("LVItem"), 0);
    ASSERT_EQ(xml.ElementCount(), 2);
    EXPECT_EQ(xml.StartLines(), (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(xml.EndLines(), (std::vector<std::int32_t>{3, 6}));

    xml.SelectElement(1);
    EXPECT_EQ(xml.GetValue(QStringLiteral("Date")), QStringLiteral("x"));
    QString line;
    ASSERT_TRUE(xml.FindLine(QStringLiteral("<url>"), line));
    EXPECT_EQ(line, QStringLiteral("  <URL>u</URL>"));
    EXPECT_FALSE(xml.FindLine(QStringLiteral("<Comment>"), line));

    xml.SelectElement(2); // found by FindLine, cut by the exact-case rule
    ASSERT_TRUE(xml.FindLine(QStringLiteral("<Date>"), line));
    EXPECT_EQ(xml.GetValue(QStringLiteral("Date")), QString());
}

TEST(LibraryXML, ModeOneRewritesOneLineRecordsChildByChild) {
    TLibXML xml;
    xml.LoadFromBytes("<LVItem><Date>d</Date><URL><![CDATA[u]]></URL><X>q<</LVItem>\r\n"
                      "  <LVItem>\r\n");
    xml.IndexElements(QStringLiteral("LVItem"), 1);
    EXPECT_EQ(xml.Lines(), (QStringList{q("<LVItem>"), q("<Date>d</Date>"), q("<URL>u</URL>"),
                                        q("<X>q</X>"), q("</LVItem>")}));
    EXPECT_EQ(xml.ElementCount(), 1);
}

TEST(LibraryXML, RemoveAllDeletesUntilNoneIsLeft) {
    struct Case {
        const char* text;
        const char* part;
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"a]]>b", "]]>", false, "ab"},
        {"]]]]]]>>>x", "]]>", false, "x"},
        {"<![CDATA[<![C<![CDATA[DATA[v", "<![CDATA[", false, "v"},
        {"a]]>b", "]]>", false, "ab"},
        {"xABab", "ab", true, "x"},
        {"xABab", "ab", false, "xAB"},
        {"ababab", "aba", false, "bab"}, // a part with a border: left to right, repeated
        {"abc", "", false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = q(c.text);
        RemoveAll(text, q(c.part), c.ignoreCase);
        EXPECT_EQ(text, q(c.expected));
    }
    QString t = q("ab<Date>cd<Date>");
    DeleteThrough(q("<Date>"), t);
    EXPECT_EQ(t, q("cd<Date>"));
    DeleteThrough(q("<None>"), t);
    EXPECT_EQ(t, q("cd<Date>"));
    EXPECT_TRUE(ContainsText(q("<DATE>"), q("x<date>")));
    EXPECT_FALSE(ContainsText(q("\xC3\x9C"), q("\xC3\xBC"))); // only A to Z change case
}

TEST(LibraryXML, LongHostileLinesAreRead) {
    // Nested "]]>" that deleting pass by pass would need one pass per level for.
    const QByteArray nested = "<LVItem><Comment>" + QByteArray(200000, ']') +
                              QByteArray(100000, '>') + "</Comment></LVItem>";
    for (unsigned mode : {0u, 1u, 2u}) {
        TLibXML xml;
        xml.LoadFromBytes(nested);
        xml.IndexElements(QStringLiteral("LVItem"), mode);
        ASSERT_EQ(xml.ElementCount(), 1) << mode;
        xml.SelectElement(1);
        EXPECT_EQ(xml.GetValue(QStringLiteral("Comment")), QString()) << mode;
    }
    // One record line with a great many children, half of them never closed (their value then
    // starts the next tag), and a CDATA opener whose closer never comes.
    QByteArray many = "<LVItem>";
    for (int i = 0; i < 50000; ++i)
        many += i % 2 ? "<a>x" : "<b>y</b><>";
    many += "<c><![CDATA[z</LVItem>";
    TLibXML xml;
    xml.LoadFromBytes(many);
    xml.IndexElements(QStringLiteral("LVItem"), 1);
    const QStringList& lines = xml.Lines();
    ASSERT_EQ(lines.size(), 1 + 3 + 4 * 24999 + 1 + 1);
    EXPECT_EQ(lines.mid(0, 8),
              (QStringList{q("<LVItem>"), q("<b>y</b>"), q("<></>"), q("<a>x</a>"), q("x<b>y</<b>"),
                           q("y</b></</b>"), q("<></>"), q("<a>x</a>")}));
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{q("x<c></<c>"), q("</LVItem>")}));
}

TEST(LibraryXML, SplitLinesTable) {
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\r\n", {QString()}},
        {"a\r\nb", {q("a"), q("b")}},
        {"a\r\rb\n", {q("a"), QString(), q("b")}},
        {"a\n\r", {q("a"), QString()}},
        {"  a  \r\n", {q("  a  ")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLibXML::SplitLines(q(c.text)), c.lines) << c.text;
}

class UploadLogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("SendLog.log")); }
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static ListViewTable threeRows() {
        return {UploadLogCaptions(),
                {{q("1/2/26 3:04:05 PM"), q("/home/u/a.png"), QString(), q("http://h/1")},
                 {q("1/2/26"), q("/home/u/\xC3\xBC.jpg"), q("a & <b>"), q("http://h/2")},
                 {q("x"), QString(), q("  spaced  "), QString()}}};
    }
};

TEST_F(UploadLogFileTest, ThreeRowsMakeEighteenLinesAndComeBack) {
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    const QByteArray bytes = fileBytes();
    EXPECT_EQ(bytes.count("\r\n"), 18);
    EXPECT_TRUE(bytes.endsWith("</LVItem>\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("<LVItem>\r\n"
                                 "  <Date>1/2/26 3:04:05 PM</Date>\r\n"
                                 "  <Filename>/home/u/a.png</Filename>\r\n"
                                 "  <Comment></Comment>\r\n"
                                 "  <URL>http://h/1</URL>\r\n"
                                 "</LVItem>\r\n"
                                 "<LVItem>\r\n"));
    EXPECT_TRUE(bytes.contains("  <Comment>a & <b></Comment>\r\n")); // written as it is

    ListViewTable loaded{UploadLogCaptions(), {{q("old")}}};
    ASSERT_TRUE(LoadListViewXML(loaded, path()));
    EXPECT_EQ(loaded, threeRows());
}

// Values that would break the line-oriented file if written as they are: each goes into each
// column of a row whose other columns hold ordinary text, all rows into one file.
TEST_F(UploadLogFileTest, HostileValuesComeBackExactly) {
    const QString hostile[] = {
        q("/tmp/<lvitem>.png"),
        q("/tmp/</LVItem><LVItem>.png"),
        q("<URL>http://other.example/</URL>"),
        q("before</Comment>after"),
        q("<Date>d</Date><Filename>f</Filename>"),
        q("/tmp/a\nb.png"),
        q("a\rb\r\nc\n"),
        q("\n"),
        q("x]]>y"),
        q("]]>"),
        q("]]]]>>"),
        q("<![CDATA[x]]>"),
        q("<![CDATA["),
        q("&lt;<url>&#10;&amp;"),
        q("<"),
        q("  <comment> spaced "),
        QString(QChar(u'\0')) + q("zero"),
    };
    const QStringList plain{q("15.12.26 16:20:05"), q("/tmp/plain.png"), q("note"),
                            q("http://h/plain")};
    ListViewTable table{UploadLogCaptions(), {}};
    for (const QString& value : hostile) {
        for (qsizetype column = 0; column < plain.size(); ++column) {
            QStringList row = plain;
            row[column] = value;
            table.rows.push_back(row);
        }
    }
    ASSERT_TRUE(SaveListViewXML(table, path()));
    EXPECT_EQ(fileBytes().count("\r\n"), 6 * static_cast<qsizetype>(table.rows.size()));

    ListViewTable loaded{UploadLogCaptions(), {}};
    ASSERT_TRUE(LoadListViewXML(loaded, path()));
    ASSERT_EQ(loaded.rows.size(), table.rows.size());
    for (size_t i = 0; i < table.rows.size(); ++i) {
        SCOPED_TRACE(table.rows[i].join(u'|').toStdString());
        EXPECT_EQ(loaded.rows[i], table.rows[i]);
    }
}

// Values stitched together from the pieces the file's markup is made of.
TEST_F(UploadLogFileTest, ValuesMadeOfMarkupPiecesComeBackExactly) {
    const QString pieces[] = {
        q("<"),      q(">"),    q("]"),  q("]]>"),      q("<![CDATA["), q("&"),
        q("lt;"),    q("#10;"), q("\r"), q("\n"),       q("URL"),       q("</"),
        q("LVItem"), q("a"),    q(" "),  q("Comment>"), q("<lvitem>"),  QString(QChar(u'\0'))};
    const qsizetype count = sizeof(pieces) / sizeof(pieces[0]);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    ListViewTable table{UploadLogCaptions(), {}};
    for (int r = 0; r < 500; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c) {
            QString value;
            for (std::uint32_t n = next() % 8; n > 0; --n)
                value += pieces[next() % count];
            row << value;
        }
        table.rows.push_back(row);
    }
    ASSERT_TRUE(SaveListViewXML(table, path()));
    ListViewTable loaded{UploadLogCaptions(), {}};
    ASSERT_TRUE(LoadListViewXML(loaded, path()));
    ASSERT_EQ(loaded.rows.size(), table.rows.size());
    for (size_t i = 0; i < table.rows.size(); ++i)
        ASSERT_EQ(loaded.rows[i], table.rows[i]) << "row " << i;
}

TEST_F(UploadLogFileTest, EmptyListMissingFileAndOtherCaptions) {
    ASSERT_TRUE(SaveListViewXML({UploadLogCaptions(), {}}, path()));
    EXPECT_EQ(fileBytes(), QByteArray());
    ListViewTable loaded = threeRows();
    ASSERT_TRUE(LoadListViewXML(loaded, path())); // an empty file empties the list
    EXPECT_TRUE(loaded.rows.empty());

    loaded = threeRows();
    ASSERT_TRUE(LoadListViewXML(loaded, dir.filePath(QStringLiteral("none.log"))));
    EXPECT_EQ(loaded, threeRows()); // a missing file changes nothing

    ASSERT_TRUE(SaveListViewXML({{q("A"), q("B")}, {{q("1"), q("2")}}}, path()));
    ASSERT_TRUE(LoadListViewXML(loaded, path()));
    EXPECT_EQ(loaded.rows, (Rows{{QString(), QString(), QString(), QString()}}));
}

TEST_F(UploadLogFileTest, FailedSaveSaysSoAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    const QByteArray good = fileBytes();

    // The folder of the new file is a regular file: nothing can be created there.
    const FileResult notDir = SaveListViewXML(threeRows(), path() + QStringLiteral("/SendLog.log"));
    EXPECT_FALSE(notDir);
    EXPECT_FALSE(notDir.error.isEmpty());

    // The log's name is taken by a folder: the save fails and the folder stays.
    const QString asFolder = dir.filePath(QStringLiteral("folder.log"));
    ASSERT_TRUE(QDir().mkdir(asFolder));
    EXPECT_FALSE(SaveListViewXML(threeRows(), asFolder));
    EXPECT_TRUE(QFileInfo(asFolder).isDir());

    EXPECT_EQ(fileBytes(), good);
    // No leftovers of the failed attempts beside the log.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("SendLog.log")});
}

// What the file flush saw: the size of the file it was asked to flush.
off_t flushedSize = -1;
int flushRecordingSize(int fd) {
    struct stat st {};
    flushedSize = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    return 0;
}
int flushFailing(int) {
    errno = EIO;
    return -1;
}
int flushUnsupported(int) {
    errno = EINVAL;
    return -1;
}

TEST_F(UploadLogFileTest, AFailedFlushIsAFailedSave) {
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    const QByteArray good = fileBytes();
    const ListViewTable other{UploadLogCaptions(), {{q("d"), q("f"), q("c"), q("u")}}};

    // The new file's content cannot be flushed: nothing changes.
    const FileResult data = SaveListViewXML(other, path(), {flushFailing, ::fsync});
    EXPECT_FALSE(data);
    EXPECT_TRUE(data.error.contains(qt_error_string(EIO))) << data.error.toStdString();
    EXPECT_EQ(fileBytes(), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("SendLog.log")});

    // The folder cannot be flushed after the rename: the new content is in place, but the save
    // is not known to be on the disk.
    const FileResult folder = SaveListViewXML(other, path(), {::fdatasync, flushFailing});
    EXPECT_FALSE(folder);
    EXPECT_EQ(fileBytes(), ListViewXMLBytes(other));

    // A file system that cannot flush folders at all.
    EXPECT_TRUE(SaveListViewXML(threeRows(), path(), {::fdatasync, flushUnsupported}));

    // The file flushed is the new file, complete.
    flushedSize = -1;
    ASSERT_TRUE(SaveListViewXML(other, path(), {flushRecordingSize, ::fsync}));
    EXPECT_EQ(flushedSize, ListViewXMLBytes(other).size());
}

TEST_F(UploadLogFileTest, SaveWritesThroughALinkAndKeepsThePermissions) {
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(path(), link));
    const ListViewTable other{UploadLogCaptions(), {{q("d"), q("f"), q("c"), q("u")}}};
    ASSERT_TRUE(SaveListViewXML(other, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(), ListViewXMLBytes(other));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(UploadLogFileTest, UnreadableFileIsAnErrorAndChangesNothing) {
    const QString asFolder = dir.filePath(QStringLiteral("folder.log"));
    ASSERT_TRUE(QDir().mkdir(asFolder));
    ListViewTable loaded = threeRows();
    EXPECT_FALSE(LoadListViewXML(loaded, asFolder));
    EXPECT_EQ(loaded, threeRows());
}

TEST_F(UploadLogFileTest, ALogAboveTheCapIsRefusedUnread) {
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    const qint64 size = QFileInfo(path()).size();
    ListViewTable loaded{UploadLogCaptions(), {}};
    ASSERT_TRUE(LoadListViewXML(loaded, path(), size)); // at the cap
    EXPECT_EQ(loaded.rows.size(), 3u);

    ListViewTable refused{UploadLogCaptions(), {{q("kept")}}};
    const FileResult result = LoadListViewXML(refused, path(), size - 1);
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.error.contains(QString::number(size))) << result.error.toStdString();
    EXPECT_EQ(refused.rows, (std::vector<QStringList>{{q("kept")}}));
}

} // namespace

// Rows of destinations carry two extra children. A reader that knows only the four columns (every
// older version) reads such a file as before, and rows without them (the two hosts', older
// files) read back with empty extras and are written byte for byte as before.
TEST_F(UploadLogFileTest, ExtraChildrenAreSkippedByOlderReadersAndOptionalForNewOnes) {
    ListViewTable table{
        UploadLogCaptions(),
        {{q("d1"), q("/a.png"), QString(), q("http://h/1"), q("My <URL> host"),
          q("https://h/delete/1?k=2"), QString()},
         {q("d2"), q("/b.png"), q("c"), q("http://h/2"), QString(), QString(), QString()},
         {q("d3"), q("/c.png"), QString(), q("http://h/3"), q("bucket"), QString(),
          q("shots/c.png")}},
        UploadLogExtras()};
    ASSERT_TRUE(SaveListViewXML(table, path()));
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("  <URL>http://h/1</URL>\r\n  <Destination>"));
    EXPECT_TRUE(bytes.contains("  <DeletionURL>https://h/delete/1?k=2</DeletionURL>\r\n"
                               "</LVItem>\r\n"))
        << bytes.toStdString();
    // A name that holds a column's tag is written in the protected form.
    EXPECT_EQ(bytes.count("<URL>"), 3);
    // The host's row is written as before: four children.
    EXPECT_TRUE(bytes.contains("  <URL>http://h/2</URL>\r\n</LVItem>\r\n"));
    // Storage keeps the stored path, after the destination.
    EXPECT_TRUE(bytes.endsWith("  <Destination>bucket</Destination>\r\n"
                               "  <StoredPath>shots/c.png</StoredPath>\r\n</LVItem>\r\n"))
        << bytes.toStdString();

    const std::vector<QStringList> old = ParseListViewXML(bytes, UploadLogCaptions());
    ASSERT_EQ(old.size(), 3u);
    EXPECT_EQ(old[0], QStringList({q("d1"), q("/a.png"), QString(), q("http://h/1")}));
    EXPECT_EQ(old[1], QStringList({q("d2"), q("/b.png"), q("c"), q("http://h/2")}));

    ListViewTable loaded{UploadLogCaptions(), {}, UploadLogExtras()};
    ASSERT_TRUE(LoadListViewXML(loaded, path()));
    EXPECT_EQ(loaded, table);

    // An older file: four children a row, the extras come back empty.
    ASSERT_TRUE(SaveListViewXML(threeRows(), path()));
    ListViewTable fromOld{UploadLogCaptions(), {}, UploadLogExtras()};
    ASSERT_TRUE(LoadListViewXML(fromOld, path()));
    ASSERT_EQ(fromOld.rows.size(), 3u);
    EXPECT_EQ(fromOld.rows[1],
              threeRows().rows[1] + QStringList({QString(), QString(), QString()}));
}
