#pragma once
// The protected form of a value in the line-oriented XML files: for values that cannot be written
// as they are (a line break, their own closing tag, a record tag, CDATA markers, ...).
//
// The form is XML content: CDATA sections for the text and character references for what must
// not appear on the line as it is ("<", CR, LF and the zero character, which ends the text of a
// file); a "]]>" inside the text is split over two sections. It always starts with a section,
// which is how the reader tells it from a value written as it is:
//   a<b]]>c  ->  <![CDATA[a]]>&lt;<![CDATA[b]]]]><![CDATA[>c]]>
// So the line holds no "<" of the value's own: no tag can be read out of it.
#include <QString>
#include <QStringView>
#include <optional>

namespace vimbra {

// The protected form of `value`.
QString ProtectedValueText(const QString& value);

// Reads a protected value from `text` (what follows the child's opening tag) up to the closing
// tag `close`. Nothing when `text` does not start with a CDATA section or the sections are not
// followed by `close`: the value was then not written in this form.
std::optional<QString> ReadProtectedValue(QStringView text, QStringView close);

} // namespace vimbra
