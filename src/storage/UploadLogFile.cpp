#include "storage/UploadLogFile.h"

#include "storage/LibraryXML.h"
#include "storage/XmlValueText.h"

#include <QFile>

namespace vimbra {

namespace {

const QString kRecord = QStringLiteral("LVItem");

// Whether a value written as it is reads back unchanged: the reader takes a value from the
// first line of the record holding its tag, up to its closing tag, after dropping every CDATA
// marker, and finds records and children by their tags in any letter case anywhere on a line.
// Every other value is written in the protected form; ordinary values keep their bytes, so older
// readers read them as before.
class PlainValueRule {
public:
    explicit PlainValueRule(const QStringList& captions) {
        QStringList names = captions;
        names << kRecord;
        for (const QString& name : std::as_const(names)) {
            tags_ << AsciiLower(QStringLiteral("<") + name + QStringLiteral(">"));
            tags_ << AsciiLower(QStringLiteral("</") + name + QStringLiteral(">"));
        }
    }
    bool readsBack(const QString& value) const {
        for (const QChar c : value)
            if (c == u'\r' || c == u'\n' || c == u'\0')
                return false;
        if (value.contains(QStringLiteral("<![CDATA[")) || value.contains(QStringLiteral("]]>")))
            return false;
        if (!value.contains(u'<'))
            return true;
        const QString lower = AsciiLower(value);
        for (const QString& tag : tags_)
            if (lower.contains(tag))
                return false;
        return true;
    }

private:
    QStringList tags_;
};

QString TooLargeText(qint64 size, qint64 maxBytes) {
    return QStringLiteral("The upload log is larger than %1 MB (%2 bytes) and is not read.")
        .arg(maxBytes / (1024 * 1024))
        .arg(size);
}

} // namespace

QStringList UploadLogCaptions() {
    return {QStringLiteral("Date"), QStringLiteral("Filename"), QStringLiteral("Comment"),
            QStringLiteral("URL")};
}

QStringList UploadLogExtras() {
    return {QStringLiteral("Destination"), QStringLiteral("DeletionURL"),
            QStringLiteral("StoredPath")};
}

QByteArray ListViewXMLBytes(const ListViewTable& table) {
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    const QStringList names = table.captions + table.extras;
    const PlainValueRule plain(names);
    for (const QStringList& row : table.rows) {
        text += QStringLiteral("<") + kRecord + QStringLiteral(">") + crlf;
        for (qsizetype c = 0; c < names.size(); ++c) {
            const QString& caption = names[c];
            const QString value = row.value(c);
            if (c >= table.captions.size() && value.isEmpty())
                continue;
            text += QStringLiteral("  <") + caption + QStringLiteral(">") +
                    (plain.readsBack(value) ? value : ProtectedValueText(value)) +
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

FileResult SaveListViewXML(const ListViewTable& table, const QString& filePath,
                           const DiskFlush& flush) {
    return WriteFileAtomically(filePath, ListViewXMLBytes(table), flush);
}

FileResult LoadListViewXML(ListViewTable& table, const QString& filePath, qint64 maxBytes) {
    QFile file(filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return FileResult::failure(file.errorString());
    // The size is checked on the open file before reading, and again on what was read.
    const qint64 size = file.size();
    if (size > maxBytes)
        return FileResult::failure(TooLargeText(size, maxBytes));
    const QByteArray bytes = file.readAll();
    if (bytes.size() > maxBytes)
        return FileResult::failure(TooLargeText(bytes.size(), maxBytes));
    if (file.error() != QFileDevice::NoError)
        return FileResult::failure(file.errorString());
    table.rows = ParseListViewXML(bytes, table.captions + table.extras);
    return {};
}

} // namespace vimbra
