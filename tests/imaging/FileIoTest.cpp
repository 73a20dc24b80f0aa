#include "imaging/ByteReader.h"
#include "imaging/FileOutput.h"
#include "imaging/FileSize.h"
#include "imaging/ImageError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vimbra;

namespace {

class FileIo : public ::testing::Test {
protected:
    std::string path(const char* name) const {
        return QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString();
    }
    void write(const char* name, const char* text = "x") const {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool exists(const char* name) const {
        struct stat st {};
        return ::lstat(path(name).c_str(), &st) == 0;
    }
    // Last written an hour ago: before this run began.
    void age(const char* name) const {
        struct timespec times[2] = {};
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 3600;
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    QTemporaryDir dir;
};

// Runs the call on its own thread and answers the message of the ImageError it throws. A call
// still blocked on the pipe after the watchdog's time is released by opening the pipe's other
// end, and the test fails.
std::string ErrorWithWatchdog(const std::string& fifo, const std::function<void()>& call) {
    auto result = std::async(std::launch::async, [&call]() -> std::string {
        try {
            call();
        } catch (const ImageError& e) {
            return e.what();
        }
        return "no error";
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked on the named pipe";
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return result.get();
}

} // namespace

TEST_F(FileIo, NamedPipeIsRefusedAtOnce) {
    const std::string fifo = path("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sizeError =
        ErrorWithWatchdog(fifo, [&] { FileSizeOf(QFile::decodeName(fifo.c_str())); });
    EXPECT_EQ(sizeError, fifo + ": not a regular file");
    const std::string readError = ErrorWithWatchdog(fifo, [&] { OpenFileReader(fifo); });
    EXPECT_EQ(readError, fifo + ": not a regular file");
}

TEST_F(FileIo, FileSizeOfMeasuresRegularFilesOnly) {
    write("a.png", "12345");
    EXPECT_EQ(FileSizeOf(QString::fromStdString(path("a.png"))), 5);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    EXPECT_THROW(FileSizeOf(QString::fromStdString(path("folder.png"))), ImageError);
    EXPECT_THROW(FileSizeOf(QString::fromStdString(path("missing.png"))), ImageError);
}

TEST_F(FileIo, OnlyALockHeldElsewhereReadsAsLockedByAnotherProgram) {
    write("held.png");
    const int holder = ::open(path("held.png").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    try {
        FileSizeOf(QString::fromStdString(path("held.png")));
        ADD_FAILURE() << "a file locked by another writer was measured";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()),
                  path("held.png") + ": the file is locked by another program");
    }
    ::close(holder);

    for (const int error : {ENOLCK, EINTR, EBADF}) {
        SCOPED_TRACE(error);
        const std::string text = LockFailure("f.png", error).what();
        EXPECT_EQ(text, std::string("f.png: cannot lock the file (") + std::strerror(error) + ")");
    }
}

// A run killed while it wrote left its partial file; the next file written into the folder
// clears it, and nothing else.
TEST_F(FileIo, PartialFilesOfEarlierRunsAreRemovedWhenTheFolderIsWrittenAgain) {
    write("a.png.partAb12Cd");
    write("b.jpg.part000000");
    write("new.png.partZz9Zz9"); // written in this run: maybe a writer that has not locked it yet
    write("user.png.part1234");  // not our name: five characters
    write("user.png.part12345_");
    write("user.png");
    write(".partABCDEF");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.partQwErTy")));
    ASSERT_EQ(::symlink(path("user.png").c_str(), path("link.png.partLiNkLi").c_str()), 0);
    for (const char* old :
         {"a.png.partAb12Cd", "b.jpg.part000000", "user.png.part1234", "user.png.part12345_",
          "user.png", ".partABCDEF", "folder.partQwErTy", "link.png.partLiNkLi"})
        age(old);
    if (::geteuid() == 0) {
        write("theirs.png.partThEiRs");
        ASSERT_EQ(::chown(path("theirs.png.partThEiRs").c_str(), 65534, 65534), 0);
        age("theirs.png.partThEiRs");
    }

    FileOutput out(path("result.png"));
    out.write("data", 4);
    out.commit();

    EXPECT_FALSE(exists("a.png.partAb12Cd"));
    EXPECT_FALSE(exists("b.jpg.part000000"));
    for (const char* kept :
         {"new.png.partZz9Zz9", "user.png.part1234", "user.png.part12345_", "user.png",
          ".partABCDEF", "folder.partQwErTy", "link.png.partLiNkLi", "result.png"})
        EXPECT_TRUE(exists(kept)) << kept;
    if (::geteuid() == 0) {
        EXPECT_TRUE(exists("theirs.png.partThEiRs"));
    }
}

// A writer of another run still at work (its partial file last written before this run began)
// keeps its file.
TEST_F(FileIo, PartialFileOfALiveWriterIsKept) {
    FileOutput live(path("live.png"));
    live.write("abc", 3);
    const QStringList parts =
        QDir(dir.path()).entryList({QStringLiteral("live.png.part*")}, QDir::Files);
    ASSERT_EQ(parts.size(), 1);
    const std::string part = QFile::encodeName(parts.front()).toStdString();
    age(part.c_str());
    EXPECT_EQ(RemoveStalePartFiles(QFile::encodeName(dir.path()).toStdString()), 0);
    EXPECT_TRUE(exists(part.c_str()));
    live.commit();
    EXPECT_TRUE(exists("live.png"));
}
