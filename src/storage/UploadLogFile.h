#pragma once
// The upload-log file: one "LVItem" record per list row, one child line per column named after
// the column's caption, every line ending in CR LF, UTF-8 without a byte-order mark.
#include "storage/AtomicWrite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vimbra {

// A list in report view, as plain data: the column captions and, per row, one text per column
// (the row's caption first, then its sub-items), followed by one text per extra child.
struct ListViewTable {
    QStringList captions;
    std::vector<QStringList> rows;
    // Children a record may have beyond its columns, written after them and only when not
    // empty; readers that do not know them skip them.
    QStringList extras = {};
    bool operator==(const ListViewTable&) const = default;
};

// The columns of the upload log, in order.
QStringList UploadLogCaptions();
// The upload log's extra children: the name of the destination of the user's that took the
// picture, the deletion address it gave and, for storage of the user's (SFTP, FTP, S3), the
// stored file's path or object key (none of them for the two built-in hosts).
QStringList UploadLogExtras();

// The bytes of the file for the table (empty for a table without rows).
QByteArray ListViewXMLBytes(const ListViewTable& table);
// The rows found in file bytes, read by the given captions (extras included): every row has one
// text per caption, empty where the record lacks that child.
std::vector<QStringList> ParseListViewXML(const QByteArray& bytes, const QStringList& captions);

// Writes all rows to the file, replacing it whole (WriteFileAtomically): a crash, a full disk or
// a failed flush leaves either the old file or the new one, never a mix.
FileResult SaveListViewXML(const ListViewTable& table, const QString& filePath,
                           const DiskFlush& flush = DiskFlush::System());
// The largest upload log that is read: 32 MB. A row takes 150 to 300 bytes, so this is over
// 100,000 uploads, years of heavy use; reading it whole costs a few hundred MB at most. A larger
// file is damaged or not ours, and reading it could exhaust the memory.
inline constexpr qint64 kUploadLogMaxBytes = qint64{32} * 1024 * 1024;

// Replaces the rows of the table with the records of the file (captions stay). A missing file
// leaves the table as it was and is not an error; an unreadable one, or one larger than
// `maxBytes`, is, and changes nothing.
FileResult LoadListViewXML(ListViewTable& table, const QString& filePath,
                           qint64 maxBytes = kUploadLogMaxBytes);

} // namespace vimbra
