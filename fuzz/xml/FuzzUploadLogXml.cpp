// Feeds arbitrary bytes to the XML reader (modes 0, 1 and 2, with the log's record name and with
// a record name taken from the input) and to the upload-log loader.
#include "storage/LibraryXML.h"
#include "storage/UploadLogFile.h"

#include <cstddef>
#include <cstdint>

namespace {

// The splitting pass written the plain way (cut the front off and search again), quadratic but
// obviously right: the reader's own pass must give the same lines.
QStringList referenceSplit(const QStringList& lines, const QString& name) {
    using namespace vimbra;
    const QString open = QStringLiteral("<") + name + QStringLiteral(">");
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    const QString cdata = QStringLiteral("<![CDATA[");
    QStringList out;
    for (const QString& line : lines) {
        if (!line.contains(open) || !line.contains(close))
            continue;
        QString s = line;
        out << open;
        DeleteThrough(open, s);
        RemoveAll(s, close, false);
        while (!s.isEmpty() && s.contains(u'<')) {
            const qsizetype a = s.indexOf(u'>');
            if (a < 0)
                break;
            const QString t = s.left(a + 1);
            const QString child = t.mid(1, t.size() - 2);
            const QString ct = QStringLiteral("</") + child + QStringLiteral(">");
            DeleteThrough(t, s);
            qsizetype end;
            if (s.startsWith(cdata)) {
                s.remove(0, cdata.size());
                end = s.indexOf(QStringLiteral("]]"));
            } else {
                end = s.indexOf(u'<');
            }
            out << t + (end >= 0 ? s.left(end) : QString()) + ct;
            DeleteThrough(ct, s);
        }
        out << close;
    }
    return out;
}

QStringList referenceBreakAfterClose(const QStringList& lines, const QString& name) {
    const QString close = QStringLiteral("</") + name + QStringLiteral(">");
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QString kept;
    for (qsizetype at = text.indexOf(close); at >= 0; at = text.indexOf(close)) {
        kept += text.left(at + close.size()) + QStringLiteral("\r\n");
        text.remove(0, at + close.size());
    }
    return vimbra::TLibXML::SplitLines(kept);
}

void compareWithReference(const QByteArray& bytes, const QString& name) {
    vimbra::TLibXML plain;
    plain.LoadFromBytes(bytes);
    for (unsigned mode : {1u, 2u}) {
        vimbra::TLibXML xml;
        xml.LoadFromBytes(bytes);
        xml.IndexElements(name, mode);
        const QStringList expected =
            mode == 1 ? referenceSplit(plain.Lines(), name)
                      : referenceSplit(referenceBreakAfterClose(plain.Lines(), name), name);
        if (xml.Lines() != expected)
            __builtin_trap();
    }
}

void readAll(const QByteArray& bytes, const QString& name, unsigned mode) {
    vimbra::TLibXML xml;
    xml.LoadFromBytes(bytes);
    xml.IndexElements(name, mode);
    const QStringList captions = vimbra::UploadLogCaptions();
    for (int k = 0; k <= xml.ElementCount() + 1; ++k) { // one before and one after, on purpose
        xml.SelectElement(k);
        QString line;
        xml.FindLine(QStringLiteral("<") + name, line);
        for (const QString& caption : captions)
            xml.GetValue(caption);
        xml.GetValue(name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first line, cut short, also serves as a record name.
    const QString ownName =
        QString::fromUtf8(bytes.left(bytes.indexOf('\n') < 0 ? 0 : bytes.indexOf('\n')).left(12));
    if (size <= 4096) {
        compareWithReference(bytes, QStringLiteral("LVItem"));
        if (!ownName.isEmpty())
            compareWithReference(bytes, ownName);
    }
    for (unsigned mode : {0u, 1u, 2u, 3u}) {
        readAll(bytes, QStringLiteral("LVItem"), mode);
        if (!ownName.isEmpty())
            readAll(bytes, ownName, mode);
    }
    // The loader, and writing what it read: whatever the values hold, they come back exactly
    // (unless UTF-8 cannot carry them, as a lone surrogate from a UTF-16 file).
    const vimbra::ListViewTable table{vimbra::UploadLogCaptions(),
                                      vimbra::ParseListViewXML(bytes, vimbra::UploadLogCaptions())};
    const auto again = vimbra::ParseListViewXML(vimbra::ListViewXMLBytes(table), table.captions);
    bool utf8Safe = true;
    for (const QStringList& row : table.rows)
        for (const QString& value : row)
            utf8Safe = utf8Safe && QString::fromUtf8(value.toUtf8()) == value;
    if (utf8Safe && again != table.rows)
        __builtin_trap();
    return 0;
}
