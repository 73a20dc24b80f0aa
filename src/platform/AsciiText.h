#pragma once
#include <QChar>
#include <QString>

namespace vimbra {

// Case folding of the letters A to Z only, so that positions in the folded copy are positions in
// the original and no locale changes what matches.
inline QChar AsciiLowerChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + ('a' - 'A')) : c;
}

inline QString AsciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = AsciiLowerChar(c);
    return out;
}

} // namespace vimbra
