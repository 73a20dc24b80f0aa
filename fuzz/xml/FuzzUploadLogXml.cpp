// Feeds arbitrary bytes to the XML reader (modes 0, 1 and 2, with the log's record name and with
// a record name taken from the input) and to the upload-log loader.
#include "storage/LibraryXML.h"
#include "storage/UploadLogFile.h"

#include <cstddef>
#include <cstdint>

namespace {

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
    for (unsigned mode : {0u, 1u, 2u, 3u}) {
        readAll(bytes, QStringLiteral("LVItem"), mode);
        if (!ownName.isEmpty())
            readAll(bytes, ownName, mode);
    }
    // The loader, and writing what it read (values are written as they are, so a value holding
    // record tags may read back differently: only the absence of faults is checked here).
    const vimbra::ListViewTable table{vimbra::UploadLogCaptions(),
                                      vimbra::ParseListViewXML(bytes, vimbra::UploadLogCaptions())};
    vimbra::ParseListViewXML(vimbra::ListViewXMLBytes(table), table.captions);
    return 0;
}
