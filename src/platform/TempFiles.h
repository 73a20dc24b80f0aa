#pragma once
// Rules for the files the program keeps in its private temporary folder.
//
// Each prepared picture gets a folder of its own directly inside the temporary folder
// ("prepared-" and six random characters), so two preparations never share a file while the
// prepared file keeps the name the host is to see. Files that lie directly in the temporary
// folder (raw captures, pictures the user picked from there) and prepared files in such folders
// are the program's temporary copies: they are deleted once they have been prepared or sent.
#include <QString>
#include <QStringList>

namespace vimbra {

// True when the folder that directly holds the file is the given folder. Both are compared as
// they are (letter case counts) after `.` and `..` are resolved and, where they exist, symbolic
// links too; sub-folders do not count. False when either is empty.
bool LiesInFolder(const QString& filePath, const QString& folder);

// True when the file is one of our prepared files: it lies in a preparation folder that lies
// directly in the temporary folder.
bool IsPreparedFile(const QString& filePath, const QString& tempFolder);

// True when the file is a temporary copy of ours: it lies directly in the temporary folder, or it
// is a prepared file. Such a file is removed after it was prepared into a new file or sent.
bool InTempFolder(const QString& filePath, const QString& tempFolder);

// Makes a new, empty preparation folder (mode 0700) in the temporary folder and gives its path
// with a trailing separator; empty when it cannot be made.
QString MakePreparationFolder(const QString& tempFolder);

// Removes a temporary copy (see InTempFolder) and, for a prepared file, its folder when that is
// then empty. Files elsewhere are left alone. True when the file was removed.
bool RemoveTempFile(const QString& filePath, const QString& tempFolder);

// Creates an empty file that only this user can read, unless something of that name (even a
// dangling link) is there already: Created, the name is now ours and no other process can get
// it; Taken, it was not free; Failed, no file can be made there (why in `error`).
enum class NewFile { Created, Taken, Failed };
NewFile CreateNewPrivateFile(const QString& path, QString& error);

// Removes a preparation folder when it is empty (a preparation that failed).
void RemovePreparationFolder(const QString& folder);

// Marks the temporary folder as in use by this process until it ends: every process that puts
// files there holds it (a shared lock on the folder), so that a later start never takes its
// files for leftovers. Waits while a clean-up runs. Done once per folder and process.
void HoldTempFolder(const QString& tempFolder);

// Removes what earlier runs left in the temporary folder (a crash, a kill): preparation folders
// with the files in them, and pictures (.bmp, .png, .jpg, .jpeg, .gif) directly in the folder.
// Only regular files owned by this user go; links, other files (the single-instance lock and
// the hand-off socket may live here), other sub-folders and anything a link points to stay.
// Nothing is removed while another process holds the folder (HoldTempFolder); afterwards this
// process holds it. Files named in `keep` (pictures an earlier run had not sent yet) stay, and so
// does a preparation folder that holds one. Returns how many files were removed.
int RemoveLeftoverTempFiles(const QString& tempFolder, const QStringList& keep = {});

} // namespace vimbra
