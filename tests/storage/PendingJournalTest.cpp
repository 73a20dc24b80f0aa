// The journal of pictures waiting for upload: what is written is on the disk when the call
// returns, in order and with duplicates; hand-overs take entries over instead of adding them; a
// file that is not a journal is kept aside whole and the journal starts empty.
#include "storage/PendingJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {

class PendingJournalTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("PendingUploads.json")); }
    // The entries as a fresh start reads them.
    QStringList onDisk() const {
        PendingJournal again(path());
        EXPECT_TRUE(again.load()) << again.filePath().toStdString();
        return again.entries();
    }
    void writeRaw(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(PendingJournalTest, EveryChangeIsOnTheDiskInOrderWithDuplicates) {
    PendingJournal journal(path());
    ASSERT_TRUE(journal.load()); // no file yet: empty
    EXPECT_TRUE(journal.entries().isEmpty());
    const QString odd = QStringLiteral("/home/u/\"quoted\" name\nwith a line break Ωμέγα.png");
    ASSERT_TRUE(journal.add({QStringLiteral("/a.png"), odd, QStringLiteral("/a.png")}));
    EXPECT_EQ(onDisk(), QStringList({QStringLiteral("/a.png"), odd, QStringLiteral("/a.png")}));
    // One entry per path goes, the first of it; a path not held changes nothing.
    ASSERT_TRUE(journal.remove({QStringLiteral("/a.png"), QStringLiteral("/never.png")}));
    EXPECT_EQ(onDisk(), QStringList({odd, QStringLiteral("/a.png")}));
    EXPECT_EQ(journal.count(QStringLiteral("/a.png")), 1);
    ASSERT_TRUE(journal.remove({odd, QStringLiteral("/a.png")}));
    EXPECT_TRUE(onDisk().isEmpty());
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("PendingUploads.json")}));
}

TEST_F(PendingJournalTest, AHandOverTakesWrittenEntriesOverAndDropsWhatWasNotQueued) {
    PendingJournal journal(path());
    ASSERT_TRUE(journal.load());
    // Written as the sender was answered.
    ASSERT_TRUE(journal.add({QStringLiteral("/x.png"), QStringLiteral("/y.png")}));
    journal.beginHandOver({QStringLiteral("/x.png"), QStringLiteral("/y.png")});
    journal.beginHandOver({});                            // nested: only the outermost end drops
    ASSERT_TRUE(journal.add({QStringLiteral("/x.png")})); // queued: taken over, not doubled
    ASSERT_TRUE(journal.add({QStringLiteral("/z.png")})); // queued otherwise meanwhile
    ASSERT_TRUE(journal.endHandOver());
    EXPECT_EQ(onDisk().size(), 3);
    ASSERT_TRUE(journal.endHandOver()); // y was never queued (gone, or no picture)
    EXPECT_EQ(onDisk(), QStringList({QStringLiteral("/x.png"), QStringLiteral("/z.png")}));
    // After the hand-over the same path is a new entry again.
    ASSERT_TRUE(journal.add({QStringLiteral("/x.png")}));
    EXPECT_EQ(journal.count(QStringLiteral("/x.png")), 2);
}

TEST_F(PendingJournalTest, AStoppedJournalWritesNothingMore) {
    PendingJournal journal(path());
    ASSERT_TRUE(journal.load());
    ASSERT_TRUE(journal.add({QStringLiteral("/kept.png")}));
    journal.stop();
    journal.remove({QStringLiteral("/kept.png")});
    journal.add({QStringLiteral("/late.png")});
    EXPECT_EQ(onDisk(), QStringList({QStringLiteral("/kept.png")}));
}

TEST_F(PendingJournalTest, ADamagedJournalIsKeptAsideWholeAndTheNewOneStartsEmpty) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut off", PendingJournalText({QStringLiteral("/a.png")}).left(20)},
        {"not JSON", QByteArray("garbage\x00\xff", 9)},
        {"no list", QByteArray(R"({"version":1})")},
        {"an entry that is no path", QByteArray(R"({"pending":["/a.png",7]})")},
        {"a list alone", QByteArray(R"(["/a.png"])")},
        {"too large", QByteArray(PendingJournal::kMaxBytes + 1, ' ')},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        writeRaw(k.bytes);
        PendingJournal journal(path());
        const FileResult read = journal.load();
        ASSERT_FALSE(read);
        const QString aside = path() + QStringLiteral(".damaged");
        EXPECT_TRUE(read.error.contains(path()) && read.error.contains(aside))
            << read.error.toStdString();
        EXPECT_TRUE(journal.entries().isEmpty());
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == k.bytes);
        // The run goes on with a journal of its own; a second damaged one does not replace the
        // first one kept.
        ASSERT_TRUE(journal.add({QStringLiteral("/new.png")}));
        EXPECT_EQ(onDisk(), QStringList({QStringLiteral("/new.png")}));
        writeRaw("{");
        PendingJournal third(path());
        EXPECT_FALSE(third.load());
        EXPECT_TRUE(QFile::exists(aside + QStringLiteral(".2")));
        EXPECT_EQ(QFileInfo(aside).size(), k.bytes.size());
    }
}

} // namespace
