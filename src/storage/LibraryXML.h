#pragma once
#include "platform/AsciiText.h"
// A small reader for line-oriented, XML-like text: a flat run of records, each an element of one
// name holding child elements whose content is text on the child's own line. It is not a general
// XML parser (no attributes or nesting; character references are decoded only in a value's
// protected form) and it only reads.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vimbra {

class TLibXML {
public:
    TLibXML() = default;
    ~TLibXML();
    TLibXML(const TLibXML&) = delete;
    TLibXML& operator=(const TLibXML&) = delete;

    // Replaces the lines with those of the file. False (and `error` filled) when the file cannot
    // be read; the lines are then left empty.
    bool LoadFromFile(const QString& fileName, QString* error = nullptr);
    // The same from bytes already in memory.
    void LoadFromBytes(const QByteArray& bytes);

    // Finds the records called `name`. Mode 1 first splits records written on one line into one
    // line per child, mode 2 first breaks the text after every closing tag of the record and then
    // does the same; any other mode indexes the lines as they are.
    void IndexElements(const QString& name, unsigned mode);
    // Makes record k (counting from 1) current; k outside 1..ElementCount() selects nothing.
    void SelectElement(int k);
    // The content of the child `name` of the current record, or an empty text. The first line of
    // the record holding the child's opening tag is read: a value written as it is ends at the
    // first closing tag and loses every CDATA marker on the line; a value in the protected form
    // (storage/XmlValueText.h) comes back exactly.
    QString GetValue(const QString& name) const;
    // The first line of the current record that contains `tag` (ignoring the case of A to Z).
    bool FindLine(const QString& tag, QString& line) const;

    int ElementCount() const { return ElementCount_; }
    const QStringList& Lines() const { return Lines_; }
    const std::vector<std::int32_t>& StartLines() const { return StartLines_; }
    const std::vector<std::int32_t>& EndLines() const { return EndLines_; }

    // Decodes file bytes: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE and is
    // skipped; without one the bytes are UTF-8. A zero character ends the text.
    static QString DecodeText(const QByteArray& bytes);
    // Splits text into lines at CR LF, a lone CR and a lone LF; a final line break adds no line.
    static QStringList SplitLines(const QString& text);

private:
    void SplitCompact(const QString& name);
    void SplitText(const QString& name);

    std::vector<std::int32_t> StartLines_;
    std::vector<std::int32_t> EndLines_;
    std::int32_t CurStart = 0;
    std::int32_t CurEnd = 0;
    QStringList Lines_;
    std::int32_t ElementCount_ = 0;
};

// Text helpers of the reader, exposed for tests. Only the letters A to Z change case anywhere.
// Is `part` inside `text`, ignoring the case of A to Z.
bool ContainsText(const QString& part, const QString& text);
// Deletes every occurrence of `part`, repeatedly, until none is left.
void RemoveAll(QString& text, const QString& part, bool ignoreCase);
// When `part` occurs in `text`, deletes from the start through the end of its first occurrence.
void DeleteThrough(const QString& part, QString& text);

} // namespace vimbra
