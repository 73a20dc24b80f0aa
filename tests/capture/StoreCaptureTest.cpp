#include "capture/naming/StoreCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StoreCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(S("tmp/prepared-x")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(S("Captures")));
        prepared = dir.filePath(S("tmp/prepared-x/shot.png"));
        captures = dir.filePath(S("Captures/"));
        Write(prepared, "new picture");
    }
    QTemporaryDir dir;
    QString prepared, captures;
};

} // namespace

TEST_F(StoreCaptureTest, CopiesUnderItsOwnNameAndKeepsThePreparedFile) {
    const StoredCapture r = StoreCapture(prepared, captures);
    EXPECT_TRUE(r.stored);
    EXPECT_EQ(r.target, captures + S("shot.png"));
    EXPECT_EQ(Read(r.target), QByteArray("new picture"));
    EXPECT_TRUE(QFile::exists(prepared));
}

TEST_F(StoreCaptureTest, ATakenNameGetsRandomNumbersInFrontAndNothingIsReplaced) {
    Write(captures + S("shot.png"), "old");
    Write(captures + S("42shot.png"), "older");
    int calls = 0;
    const StoredCapture r =
        StoreCapture(prepared, captures, [&calls] { return ++calls == 1 ? 42 : 7; });
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.target, captures + S("742shot.png")); // the numbers pile up
    EXPECT_EQ(Read(r.target), QByteArray("new picture"));
    EXPECT_EQ(Read(captures + S("shot.png")), QByteArray("old"));
    EXPECT_EQ(Read(captures + S("42shot.png")), QByteArray("older"));
    // A dangling link counts as taken too.
    ASSERT_TRUE(QFile::link(dir.filePath(S("nowhere")), captures + S("9shot.png")));
    int n = 0;
    const StoredCapture linked =
        StoreCapture(prepared, captures, [&n] { return ++n == 1 ? 9 : 5; });
    EXPECT_EQ(linked.target, captures + S("59shot.png"));
    EXPECT_FALSE(QFile::exists(dir.filePath(S("nowhere"))));
}

TEST_F(StoreCaptureTest, AMissingOrUnwritableFolderSaysWhyAndLeavesThePreparedFile) {
    const StoredCapture missing = StoreCapture(prepared, dir.filePath(S("gone/")));
    EXPECT_FALSE(missing.stored);
    EXPECT_EQ(missing.error, S("the folder does not exist"));
    EXPECT_EQ(Read(prepared), QByteArray("new picture"));

    // A folder nobody may write to, the superuser included.
    const StoredCapture locked = StoreCapture(prepared, S("/proc/"));
    EXPECT_FALSE(locked.stored);
    EXPECT_EQ(locked.target, S("/proc/shot.png"));
    EXPECT_FALSE(locked.error.isEmpty());
    EXPECT_FALSE(QFile::exists(locked.target));
    EXPECT_EQ(Read(prepared), QByteArray("new picture"));
}

TEST_F(StoreCaptureTest, NumbersInFrontOfALongNameKeepItWithinWhatAFolderTakes) {
    const QString longName = QString(123, QChar(0x0416)) + S("a.png"); // 251 bytes
    const QString preparedLong = dir.filePath(S("tmp/prepared-x/")) + longName;
    Write(preparedLong, "long");
    Write(captures + longName, "old");
    // The first number pushes the "a" out; that name is taken too.
    Write(captures + S("12345") + QString(123, QChar(0x0416)) + S(".png"), "older");
    int n = 0;
    const StoredCapture r =
        StoreCapture(preparedLong, captures, [&n] { return ++n == 1 ? 12345 : 678; });
    ASSERT_TRUE(r.stored) << r.error.toStdString();
    const QString name = QFileInfo(r.target).fileName();
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.startsWith(S("67812345Ж"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QChar(0x0416) + S(".png"))) << name.toStdString();
    EXPECT_EQ(Read(r.target), QByteArray("long"));
    EXPECT_EQ(Read(captures + longName), QByteArray("old"));
}
