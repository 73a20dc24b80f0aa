#include "hosts/destinations/AnswerText.h"

namespace vimbra::destinations {

QString OneLine(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                       c == QChar::ParagraphSeparator
                   ? QLatin1Char(' ')
                   : c;
    out = out.simplified();
    return out.size() > 300 ? out.left(300) + QStringLiteral("...") : out;
}

} // namespace vimbra::destinations
