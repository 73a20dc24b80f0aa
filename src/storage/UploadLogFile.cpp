#include "storage/UploadLogFile.h"

#include "storage/LibraryXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace vimbra {

namespace {

const QString kRecord = QStringLiteral("LVItem");

// Owns a POSIX file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// After the rename, flush the folder too so that the new name survives a power cut.
void syncFolderOf(const QString& filePath) {
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const FileDescriptor fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

QStringList UploadLogCaptions() {
    return {QStringLiteral("Date"), QStringLiteral("Filename"), QStringLiteral("Comment"),
            QStringLiteral("URL")};
}

QByteArray ListViewXMLBytes(const ListViewTable& table) {
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    for (const QStringList& row : table.rows) {
        text += QStringLiteral("<") + kRecord + QStringLiteral(">") + crlf;
        for (qsizetype c = 0; c < table.captions.size(); ++c) {
            const QString& caption = table.captions[c];
            text += QStringLiteral("  <") + caption + QStringLiteral(">") + row.value(c) +
                    QStringLiteral("</") + caption + QStringLiteral(">") + crlf;
        }
        text += QStringLiteral("</") + kRecord + QStringLiteral(">") + crlf;
    }
    return text.toUtf8();
}

std::vector<QStringList> ParseListViewXML(const QByteArray& bytes, const QStringList& captions) {
    TLibXML xml;
    xml.LoadFromBytes(bytes);
    xml.IndexElements(kRecord, 0);
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(xml.ElementCount()));
    for (int k = 1; k <= xml.ElementCount(); ++k) {
        xml.SelectElement(k);
        QStringList row;
        row.reserve(captions.size());
        for (const QString& caption : captions)
            row << xml.GetValue(caption);
        rows.push_back(std::move(row));
    }
    return rows;
}

FileResult WriteFileAtomically(const QString& filePath, const QByteArray& bytes) {
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return FileResult::failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return FileResult::failure(why);
    }
    // commit() flushes the new file to the disk before it renames it over the old one.
    if (!file.commit())
        return FileResult::failure(file.errorString());
    syncFolderOf(filePath);
    return {};
}

FileResult SaveListViewXML(const ListViewTable& table, const QString& filePath) {
    return WriteFileAtomically(filePath, ListViewXMLBytes(table));
}

FileResult LoadListViewXML(ListViewTable& table, const QString& filePath) {
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return FileResult::failure(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileResult::failure(file.errorString());
    table.rows = ParseListViewXML(bytes, table.captions);
    return {};
}

} // namespace vimbra
