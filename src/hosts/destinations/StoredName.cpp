#include "hosts/destinations/StoredName.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace vimbra::destinations {

QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot);
}

QString RandomName(int length, const QString& extension) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(62)]);
    return out + extension;
}

QString StoredName(const QString& path, int randomLength) {
    QString name = QFileInfo(path).fileName();
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            QStringLiteral("/\\\"'%#?").contains(c))
            c = QLatin1Char('_');
    }
    // A name starting with a dot would be hidden, or be "." or "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    if (randomLength > 0)
        return RandomName(randomLength, ExtensionOf(name));
    return name;
}

QString TemporaryName() {
    return QStringLiteral(".vimbra-upload-") + RandomName(16, QStringLiteral(".part"));
}

} // namespace vimbra::destinations
