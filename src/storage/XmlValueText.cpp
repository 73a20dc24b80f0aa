/*
 * Turns a value into CDATA sections mixed with character references and reads that form back.
 * ProtectedValueText walks the value once, closing the open section before a character that
 * referenceFor maps and opening another for the next ordinary one. ReadProtectedValue consumes the
 * text piece by piece until the closing tag, and readReference decodes what stands between
 * sections. The two directions must stay in step: what referenceFor produces, readReference has to
 * accept.
 */
#include "storage/XmlValueText.h"

#include <algorithm>

namespace vimbra {

namespace {

const QString kOpen = QStringLiteral("<![CDATA[");
const QString kClose = QStringLiteral("]]>");

// The character reference for a character that must not stand on the line, or nothing.
QString referenceFor(QChar c) {
    switch (c.unicode()) {
    case u'<':
        return QStringLiteral("&lt;");
    case u'\r':
        return QStringLiteral("&#13;");
    case u'\n':
        return QStringLiteral("&#10;");
    case u'\0':
        return QStringLiteral("&#0;");
    default:
        return {};
    }
}

// A character reference at the start of `text` ("&lt;", "&#10;", "&#x1F600;", ...): the text it
// stands for and its length. Nothing when `text` does not start with a known reference.
std::optional<std::pair<QString, qsizetype>> readReference(QStringView text) {
    // The semicolon must fall within 12 characters, which leaves room for nine decimal or eight
    // hex digits, so the number parsed below fits 32 bits. An end below 2 means no semicolon or no
    // name, as in "&;".
    const qsizetype end = text.left(12).indexOf(u';');
    if (!text.startsWith(u'&') || end < 2)
        return std::nullopt;
    const QStringView name = text.sliced(1, end - 1);
    static const std::pair<const char*, char16_t> named[] = {
        {"lt", u'<'}, {"gt", u'>'}, {"amp", u'&'}, {"quot", u'"'}, {"apos", u'\''}};
    for (const auto& [n, c] : named)
        if (name == QLatin1String(n))
            return std::pair{QString(QChar(c)), end + 1};
    if (!name.startsWith(u'#'))
        return std::nullopt;
    const bool hex = name.size() > 1 && name[1] == u'x';
    const QStringView digits = name.sliced(hex ? 2 : 1);
    const auto isDigit = [hex](QChar d) {
        return (d >= u'0' && d <= u'9') ||
               (hex && ((d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F')));
    };
    // toUInt alone would also take surrounding spaces, so the digits are checked first.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    const char32_t c = code;
    return std::pair{QString::fromUcs4(&c, 1), end + 1};
}

} // namespace

QString ProtectedValueText(const QString& value) {
    // Opened even for an empty value or one that begins with a reference, because the reader
    // rejects text that does not start with a section.
    QString out = kOpen;
    bool inSection = true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (const QString reference = referenceFor(c); !reference.isEmpty()) {
            if (inSection)
                out += kClose;
            inSection = false;
            out += reference;
            continue;
        }
        if (!inSection) {
            out += kOpen;
            inSection = true;
        } else if (c == u'>' && out.endsWith(QStringLiteral("]]"))) {
            // "]]>" cannot stand inside a section: end it after "]]" and go on in a new one.
            out += kClose + kOpen;
        }
        out += c;
    }
    if (inSection)
        out += kClose;
    return out;
}

std::optional<QString> ReadProtectedValue(QStringView text, QStringView close) {
    if (!text.startsWith(kOpen))
        return std::nullopt;
    QString value;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QStringView rest = text.sliced(pos);
        if (rest.startsWith(kOpen)) {
            // Up to the first "]]>" the text is literal, so a closing tag or "&lt;" inside a
            // section stays text. With "a" as content, end is 10, one character is copied and pos
            // moves by 13.
            const qsizetype end = rest.indexOf(kClose, kOpen.size());
            if (end < 0)
                return std::nullopt;
            value += rest.sliced(kOpen.size(), end - kOpen.size());
            pos += end + kClose.size();
        } else if (rest.startsWith(close)) {
            return value;
        } else if (const auto reference = readReference(rest)) {
            value += reference->first;
            pos += reference->second;
        } else if (rest[0] == u'<') {
            return std::nullopt;
        } else {
            // An "&" that begins no known reference is kept as it is.
            value += rest[0];
            ++pos;
        }
    }
    return std::nullopt;
}

} // namespace vimbra
