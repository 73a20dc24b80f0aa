#pragma once
// The upload-log file: one "LVItem" record per list row, one child line per column named after
// the column's caption, every line ending in CR LF, UTF-8 without a byte-order mark.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vimbra {

// A list in report view, as plain data: the column captions and, per row, one text per column
// (the row's caption first, then its sub-items).
struct ListViewTable {
    QStringList captions;
    std::vector<QStringList> rows;
    bool operator==(const ListViewTable&) const = default;
};

// The columns of the upload log, in order.
QStringList UploadLogCaptions();

// The outcome of a file operation: ok, or the reason it failed.
struct FileResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
    static FileResult failure(QString why) { return {false, std::move(why)}; }
};

// The bytes of the file for the table (empty for a table without rows).
QByteArray ListViewXMLBytes(const ListViewTable& table);
// The rows found in file bytes, read by the given captions: every row has one text per caption,
// empty where the record lacks that child.
std::vector<QStringList> ParseListViewXML(const QByteArray& bytes, const QStringList& captions);

// Writes all rows to the file, replacing it whole. The new content goes to a file beside it, is
// flushed to the disk and then renamed over the old one, so a crash or a full disk leaves either
// the old file or the new one, never a mix.
FileResult SaveListViewXML(const ListViewTable& table, const QString& filePath);
// Replaces the rows of the table with the records of the file (captions stay). A missing file
// leaves the table as it was and is not an error; an unreadable one is, and changes nothing.
FileResult LoadListViewXML(ListViewTable& table, const QString& filePath);

// Replaces a file whole with the bytes, atomically as above.
FileResult WriteFileAtomically(const QString& filePath, const QByteArray& bytes);

} // namespace vimbra
