#include "capture/naming/CaptureDateFormat.h"

#include "storage/Preferences.h"

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromLatin1(text);
}

QString Separator(const QString& format, QChar fallback) {
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !ch.isLetter() && !ch.isSpace())
            return QString(ch);
    }
    return QString(fallback);
}

QString Two(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool StartsWithToken(const QString& pattern, qsizetype at, QLatin1StringView token) {
    return pattern.mid(at, token.size()).compare(token, Qt::CaseInsensitive) == 0;
}

// The locale's time format with seconds, without the time zone.
QString LongTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && ch == QLatin1Char('t'))
            continue;
        out += ch;
    }
    return out.trimmed();
}

} // namespace

QString ProcessDateFormats(const Preferences& p) {
    if (p.isChecked(S("Regional")))
        return {};
    const QString edit = p.text(S("DateSeparator"));
    const QChar sep = edit.isEmpty() ? QLatin1Char('-') : edit.front();

    const char* month = "mm";
    if (p.isChecked(S("OptUseAlpha")))
        month = p.isChecked(S("OptUseAlphaShort")) ? "mmm" : "mmmm";
    QString pattern;
    if (p.isChecked(S("European")))
        pattern = QStringLiteral("dd#%1#yyyy").arg(S(month));
    else if (p.isChecked(S("American")))
        pattern = QStringLiteral("%1#dd#yyyy").arg(S(month));
    else
        pattern = QStringLiteral("yyyy#%1#dd").arg(S(month));
    pattern += S(" - hh.nn.ss");
    if (p.isChecked(S("OptUseMs")))
        pattern += S(".zzz");
    if (p.isChecked(S("OptUseAMPM")))
        pattern += S(" ampm");

    QString literal(sep);
    if (sep == QLatin1Char('\''))
        literal = S("\"'\"");
    else if (sep.isLetter() || sep == QLatin1Char('"'))
        literal = QString(QLatin1Char('\'')) + sep + QLatin1Char('\'');
    return pattern.replace(QLatin1Char('#'), literal);
}

QString FormatCaptureDate(const QString& pattern, const QDateTime& when, const QLocale& locale) {
    const QDate d = when.date();
    const QTime t = when.time();
    const bool twelveHour = pattern.contains(S("ampm"), Qt::CaseInsensitive);
    int hour = t.hour();
    if (twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    struct Token {
        QLatin1StringView text;
        QString value;
    };
    // Longest first, so "mmmm" wins over "mmm" and "mm".
    const Token tokens[] = {
        {QLatin1StringView("yyyy"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))},
        {QLatin1StringView("mmmm"), locale.monthName(d.month(), QLocale::LongFormat)},
        {QLatin1StringView("ampm"), t.hour() < 12 ? locale.amText() : locale.pmText()},
        {QLatin1StringView("mmm"), locale.monthName(d.month(), QLocale::ShortFormat)},
        {QLatin1StringView("zzz"), QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))},
        {QLatin1StringView("mm"), Two(d.month())},
        {QLatin1StringView("dd"), Two(d.day())},
        {QLatin1StringView("hh"), Two(hour)},
        {QLatin1StringView("nn"), Two(t.minute())},
        {QLatin1StringView("ss"), Two(t.second())},
    };
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar ch = pattern[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const Token* match = nullptr;
        for (const Token& token : tokens) {
            if (StartsWithToken(pattern, i, token.text)) {
                match = &token;
                break;
            }
        }
        if (match != nullptr) {
            out += match->value;
            i += match->text.size();
            continue;
        }
        if (ch == QLatin1Char('/'))
            out += Separator(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
        else if (ch == QLatin1Char(':'))
            out += Separator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
        else
            out += ch;
        ++i;
    }
    return out;
}

QString RegionalCaptureDate(const QDateTime& when, const QLocale& locale) {
    QString text = locale.toString(when.date(), QLocale::ShortFormat) + S(" - ") +
                   locale.toString(when.time(), LongTimeFormat(locale));
    text.replace(QLatin1Char(':'), QLatin1Char('.'));
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return text;
}

} // namespace vimbra
