#pragma once
// The small part of XPath that upload answers need: "/upload/links/original",
// "//image[2]/@url", "/rsp/photo/text()", "*" for any element. Steps are element names (the
// prefix of a qualified name is ignored) with an optional position [N] counted from 1; "//"
// searches at any depth; the last step may be @name (an attribute) or text().
//
// Qt 6 has no XPath any more (QXmlQuery went with Qt XmlPatterns), and a full XPath library
// would be a large dependency for a one-line lookup, so this walks a tree read with
// QXmlStreamReader.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vimbra::destinations {

// Empty when the path is one this reader understands, else why not.
QString XmlPathError(const QString& path);

// The text of the first node the path selects: an element's text with that of its
// descendants, an attribute's value, or the element's own text for text(). Nothing when the
// document is not well-formed XML (or nests deeper than any answer would), the path is not
// understood or selects nothing.
std::optional<QString> LookUpXml(const QByteArray& document, const QString& path);

} // namespace vimbra::destinations
