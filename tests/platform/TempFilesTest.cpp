#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vimbra;

namespace {

class TempFilesTest : public ::testing::Test {
protected:
    TempFilesTest() {
        QDir(root.path()).mkpath(QStringLiteral("vimbra-uploader-1000/sub"));
        QDir(root.path()).mkpath(QStringLiteral("x"));
        QFile::link(temp(), root.path() + QStringLiteral("/link"));
        QFile::link(temp() + QStringLiteral("sub"), root.path() + QStringLiteral("/x/tosub"));
    }
    QString temp() const { return root.path() + QStringLiteral("/vimbra-uploader-1000/"); }
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QTemporaryDir root;
};

TEST_F(TempFilesTest, TheFolderDirectlyHoldingTheFileCountsAsItIs) {
    const QString r = root.path();
    struct Case {
        QString file;
        bool inTemp;
    };
    const Case cases[] = {
        {r + QStringLiteral("/vimbra-uploader-1000/a.png"), true},
        {r + QStringLiteral("/x/../vimbra-uploader-1000/a.png"), true},
        {r + QStringLiteral("/missing/../vimbra-uploader-1000/a.png"), true},
        {r + QStringLiteral("/vimbra-uploader-1000/./a.png"), true},
        {r + QStringLiteral("/link/a.png"), true},
        // ".." after a link leads out of the link's target, as the system resolves it.
        {r + QStringLiteral("/x/tosub/../a.png"), true},
        {r + QStringLiteral("/x/tosub/a.png"), false},
        // Letter case counts on Linux: this is another folder.
        {r + QStringLiteral("/VIMBRA-uploader-1000/a.png"), false},
        {r + QStringLiteral("/vimbra-uploader-1000/sub/a.png"), false},
        {r + QStringLiteral("/vimbra-uploader-1000"), false},
        {r + QStringLiteral("/x/a.png"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(LiesInFolder(c.file, temp()), c.inTemp);
        EXPECT_EQ(InTempFolder(c.file, temp()), c.inTemp);
    }
    // The folder given without its trailing separator, or through the link, is the same folder.
    EXPECT_TRUE(LiesInFolder(temp() + QStringLiteral("a.png"), temp().chopped(1)));
    EXPECT_TRUE(LiesInFolder(temp() + QStringLiteral("a.png"), r + QStringLiteral("/link/")));
    EXPECT_FALSE(LiesInFolder(temp() + QStringLiteral("a.png"), QString()));
}

TEST_F(TempFilesTest, PreparationFoldersAreNewPrivateAndRecognised) {
    const QString a = MakePreparationFolder(temp());
    const QString b = MakePreparationFolder(temp());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(temp() + QStringLiteral("prepared-")));
    EXPECT_TRUE(a.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QFile::permissions(a) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadUser |
                                                  QFile::WriteUser | QFile::ExeUser);
    EXPECT_TRUE(IsPreparedFile(a + QStringLiteral("a.png"), temp()));
    EXPECT_TRUE(InTempFolder(a + QStringLiteral("a.png"), temp()));
    EXPECT_FALSE(LiesInFolder(a + QStringLiteral("a.png"), temp()));

    // Only folders of that form directly in the temporary folder count.
    QDir(temp()).mkpath(QStringLiteral("sub/prepared-abc123"));
    QDir(root.path()).mkpath(QStringLiteral("prepared-abc123"));
    for (const QString& other :
         {temp() + QStringLiteral("sub/prepared-abc123/a.png"),
          root.path() + QStringLiteral("/prepared-abc123/a.png"),
          temp() + QStringLiteral("prepared-abc12/a.png"),
          temp() + QStringLiteral("prepared-abc1234/a.png"),
          temp() + QStringLiteral("prepared-abc_12/a.png"), temp() + QStringLiteral("sub/a.png")}) {
        SCOPED_TRACE(other.toStdString());
        EXPECT_FALSE(IsPreparedFile(other, temp()));
        EXPECT_FALSE(InTempFolder(other, temp()));
    }
    EXPECT_TRUE(MakePreparationFolder(root.path() + QStringLiteral("/missing/")).isEmpty());
    EXPECT_TRUE(MakePreparationFolder(QString()).isEmpty());
}

TEST_F(TempFilesTest, RemovingTakesOurCopiesAndTheirFoldersOnly) {
    const QString folder = MakePreparationFolder(temp());
    const QString prepared = folder + QStringLiteral("a.png");
    const QString direct = temp() + QStringLiteral("shot.bmp");
    const QString nested = temp() + QStringLiteral("sub/keep.png");
    const QString elsewhere = root.path() + QStringLiteral("/x/keep.png");
    for (const QString& f : {prepared, direct, nested, elsewhere})
        touch(f);

    EXPECT_TRUE(RemoveTempFile(prepared, temp()));
    EXPECT_FALSE(QFile::exists(prepared));
    EXPECT_FALSE(QDir(folder).exists()) << "the preparation folder goes with its file";
    EXPECT_TRUE(RemoveTempFile(direct, temp()));
    EXPECT_FALSE(QFile::exists(direct));
    EXPECT_TRUE(QDir(temp()).exists());

    EXPECT_FALSE(RemoveTempFile(nested, temp()));
    EXPECT_FALSE(RemoveTempFile(elsewhere, temp()));
    EXPECT_TRUE(QFile::exists(nested));
    EXPECT_TRUE(QFile::exists(elsewhere));

    // A folder that still holds something else stays.
    const QString shared = MakePreparationFolder(temp());
    touch(shared + QStringLiteral("a.png"));
    touch(shared + QStringLiteral("other"));
    EXPECT_TRUE(RemoveTempFile(shared + QStringLiteral("a.png"), temp()));
    EXPECT_TRUE(QFile::exists(shared + QStringLiteral("other")));
}

// What a killed run left in the temporary folder, beside what must stay: the lock and the
// hand-off socket (in the fallback the lock's folder is the temporary folder), files that are no
// pictures, sub-folders that are no preparation folders, links and whatever they point to.
TEST_F(TempFilesTest, LeftoversGoWhenNoOtherProcessUsesTheFolder) {
    const QString prepared = MakePreparationFolder(temp());
    touch(prepared + QStringLiteral("shot.png"));
    touch(prepared + QStringLiteral("shot.png.partAb12Cd"));
    const QString empty = MakePreparationFolder(temp());
    const QStringList gone = {temp() + QStringLiteral("Window 2024-01-01.bmp"),
                              temp() + QStringLiteral("clip.PNG"), temp() + QStringLiteral("a.jpg"),
                              temp() + QStringLiteral("b.jpeg"), temp() + QStringLiteral("c.gif")};
    for (const QString& f : gone)
        touch(f);
    const QString outside = root.path() + QStringLiteral("/x/");
    touch(outside + QStringLiteral("mine.png"));
    QDir(outside).mkdir(QStringLiteral("prepared-Zz9999"));
    touch(outside + QStringLiteral("prepared-Zz9999/mine.png"));
    QFile::link(outside + QStringLiteral("prepared-Zz9999"),
                temp() + QStringLiteral("prepared-Ln0000"));
    QFile::link(outside + QStringLiteral("mine.png"), temp() + QStringLiteral("link.png"));
    const QStringList kept = {
        temp() + QStringLiteral("VimbraUploader.lock"), temp() + QStringLiteral("notes.txt"),
        temp() + QStringLiteral("sub/keep.png"), outside + QStringLiteral("mine.png"),
        outside + QStringLiteral("prepared-Zz9999/mine.png")};
    for (const QString& f : kept)
        touch(f);
    // A socket named like a picture is not a picture.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(temp() + QStringLiteral("VimbraUploader.png"));
    ASSERT_LT(sockPath.size(), qsizetype(sizeof address.sun_path));
    std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(RemoveLeftoverTempFiles(temp()), 7);
    EXPECT_FALSE(QDir(prepared).exists());
    EXPECT_FALSE(QDir(empty).exists());
    for (const QString& f : gone)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(temp() + QStringLiteral("link.png")).isSymLink());
    EXPECT_TRUE(QFileInfo(temp() + QStringLiteral("prepared-Ln0000")).isSymLink());
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(sockPath)));
    ::close(sock);
}

// Pictures a killed run had not sent yet stay with the folder their preparation made; what no
// entry names goes as before.
TEST_F(TempFilesTest, LeftoversThatAreStillWantedStay) {
    const QString wantedFolder = MakePreparationFolder(temp());
    const QString otherFolder = MakePreparationFolder(temp());
    const QString capture = temp() + QStringLiteral("Capture 1.png");
    const QStringList wanted = {capture, wantedFolder + QStringLiteral("shot.png")};
    const QStringList gone = {temp() + QStringLiteral("Capture 2.png"),
                              otherFolder + QStringLiteral("shot.png")};
    for (const QString& f : wanted + gone)
        touch(f);
    // A user's own file of the same name elsewhere keeps nothing here.
    EXPECT_EQ(RemoveLeftoverTempFiles(
                  temp(), wanted + QStringList{root.path() + QStringLiteral("/x/Capture 2.png")}),
              2);
    for (const QString& f : wanted)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : gone)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_FALSE(QDir(otherFolder).exists());
}

// Another process that took the folder (GetTempFolder holds it for the process's life) may
// still be preparing or sending: nothing is removed then.
TEST_F(TempFilesTest, LeftoversStayWhileAnotherProcessHoldsTheFolder) {
    const QString prepared = MakePreparationFolder(temp());
    touch(prepared + QStringLiteral("shot.png"));
    touch(temp() + QStringLiteral("raw.bmp"));

    const int other = ::open(QFile::encodeName(temp()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_SH), 0);
    EXPECT_EQ(RemoveLeftoverTempFiles(temp()), 0);
    EXPECT_TRUE(QFile::exists(prepared + QStringLiteral("shot.png")));
    EXPECT_TRUE(QFile::exists(temp() + QStringLiteral("raw.bmp")));
    ::close(other);

    // This process holding it itself is no obstacle, and it still holds it afterwards.
    HoldTempFolder(temp());
    EXPECT_EQ(RemoveLeftoverTempFiles(temp()), 2);
    const int late = ::open(QFile::encodeName(temp()).constData(), O_RDONLY | O_DIRECTORY);
    EXPECT_NE(::flock(late, LOCK_EX | LOCK_NB), 0);
    ::close(late);
}

} // namespace
