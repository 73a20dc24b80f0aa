#include "hosts/Scraping.h"

#include <QStringDecoder>

namespace vimbra {

namespace {
QString Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    return QString::fromUtf8(bytes);
}
} // namespace

QStringList TextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString ResponseText(const QByteArray& received) {
    QString text = Decode(received);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    QString joined;
    joined.reserve(text.size() + 64);
    for (const QString& line : TextLines(text)) {
        joined += line;
        joined += QLatin1String("\r\n");
    }
    return joined;
}

qsizetype Pos(const QString& marker, const QString& text) {
    return text.indexOf(marker) + 1;
}

bool CutThrough(QString& text, const QString& marker) {
    const qsizetype p = text.indexOf(marker);
    if (p < 0)
        return false;
    text.remove(0, p + marker.size());
    return true;
}

QString TakeUpTo(const QString& text, const QString& marker, bool* found) {
    const qsizetype p = text.indexOf(marker);
    if (found)
        *found = p >= 0;
    return p < 0 ? QString() : text.left(p);
}

} // namespace vimbra
