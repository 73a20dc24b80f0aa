#include "platform/linux/desktop/DesktopEntryText.h"

namespace vimbra {

QString ExecArgument(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool reserved = arg.isEmpty();
    for (QChar c : arg)
        reserved = reserved || kReserved.contains(c);
    if (!reserved)
        return arg;
    QString quoted = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString DesktopEntryValue(const QString& value) {
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString ShellArgument(const QString& argument) {
    QString arg = argument;
    arg.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + arg + QLatin1Char('\'');
}

} // namespace vimbra
