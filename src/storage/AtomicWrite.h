#pragma once
// Replacing a file whole, so that a crash, a full disk or a failing disk leaves either the old
// file or the new one, never a mix, and a save is reported good only once it is on the disk.
#include <QByteArray>
#include <QString>

namespace vimbra {

// The outcome of a file operation: ok, or the reason it failed.
struct FileResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
    static FileResult failure(QString why) { return {false, std::move(why)}; }
};

// The two steps that push data to the disk; each returns 0 or -1 with errno set, as the system
// calls do. Tests put in steps that fail.
struct DiskFlush {
    int (*file)(int fd);   // the new file's content (fdatasync)
    int (*folder)(int fd); // the folder, so that the new name survives a power cut (fsync)
    static DiskFlush System();
};

// Writes the bytes to a new file beside `filePath`, flushes it, renames it over `filePath` and
// flushes the folder. A symbolic link is written through (the file it points to is replaced) and
// an existing file keeps its permissions. Every step is checked: when writing or flushing the
// new file fails, the old file stays as it was and the new one is removed. When only the folder
// flush after the rename fails the new content is in place, but the save is still reported as
// failed, since it may not survive a power cut.
FileResult WriteFileAtomically(const QString& filePath, const QByteArray& bytes,
                               const DiskFlush& flush = DiskFlush::System());

// Removes the new files that saves to `filePath` killed before their rename left beside it
// ("<name>.XXXXXX"): regular files of this user, last written before this process started.
// Links, folders and other names stay. Returns how many were removed.
int RemoveLeftoverSaves(const QString& filePath);

} // namespace vimbra
