#include "app/log/LogDateText.h"

#include <tuple>
#include <vector>

namespace vimbra {

namespace {

const QString kOpenBrackets = QStringLiteral("([{\u3010\uFF08\uFF3B");
const QString kCloseBrackets = QStringLiteral(")]}\u3011\uFF09\uFF3D");
const QString kSeparators = QStringLiteral(",;\u060C\u3001\uFF0C");

// A time format with the positions inside quotes marked, so that literal text is never touched.
class TimeFormat {
public:
    explicit TimeFormat(QString format) : text_(std::move(format)), quoted_(text_.size(), false) {
        bool quoted = false;
        for (qsizetype i = 0; i < text_.size(); ++i) {
            if (text_[i] == u'\'') {
                quoted = !quoted;
                quoted_[at(i)] = true;
            } else {
                quoted_[at(i)] = quoted;
            }
        }
    }

    // The first run of the unquoted field letter `c` as [from, to); from < 0 when there is none.
    std::pair<qsizetype, qsizetype> field(QChar c) const {
        qsizetype from = 0;
        while (from < text_.size() && !plainIs(from, c))
            ++from;
        if (from == text_.size())
            return {-1, -1};
        qsizetype to = from;
        while (plainIs(to, c))
            ++to;
        return {from, to};
    }

    // Unquoted character at i that is in `set`.
    bool plainIn(qsizetype i, const QString& set) const {
        return inside(i) && !quoted_[at(i)] && set.contains(text_[i]);
    }
    bool plainIs(qsizetype i, QChar c) const {
        return inside(i) && !quoted_[at(i)] && text_[i] == c;
    }
    bool plainSpace(qsizetype i) const {
        return inside(i) && !quoted_[at(i)] && text_[i].isSpace();
    }
    // Only blanks before position i.
    bool nothingBefore(qsizetype i) const {
        for (qsizetype k = 0; k < i; ++k)
            if (!text_[k].isSpace())
                return false;
        return true;
    }

    void replace(qsizetype from, qsizetype to, const QString& with) {
        text_.replace(from, to - from, with);
        quoted_.erase(quoted_.begin() + from, quoted_.begin() + to);
        quoted_.insert(quoted_.begin() + from, static_cast<size_t>(with.size()), false);
    }
    const QString& text() const { return text_; }

private:
    bool inside(qsizetype i) const { return i >= 0 && i < text_.size(); }
    static size_t at(qsizetype i) { return static_cast<size_t>(i); }

    QString text_;
    std::vector<bool> quoted_;
};

// Removes the time-zone field ("t") together with what only frames it: blanks, the brackets
// around it ("H:mm:ss (t)", "h:mm:ss [t]") and the separator that joins it to the time
// ("HH:mm:ss, t", "t, HH:mm:ss").
void removeZone(TimeFormat& format, qsizetype from, qsizetype to) {
    for (;;) {
        qsizetype left = from;
        qsizetype right = to;
        while (format.plainSpace(left - 1))
            --left;
        while (format.plainSpace(right))
            ++right;
        if (!format.plainIn(left - 1, kOpenBrackets) || !format.plainIn(right, kCloseBrackets))
            break;
        const qsizetype kind = kOpenBrackets.indexOf(format.text()[left - 1]);
        if (kCloseBrackets.indexOf(format.text()[right]) != kind)
            break;
        from = left - 1;
        to = right + 1;
    }
    qsizetype left = from;
    while (format.plainSpace(left - 1))
        --left;
    if (format.plainIn(left - 1, kSeparators)) {
        from = left - 1;
    } else if (format.nothingBefore(from)) {
        qsizetype right = to;
        while (format.plainSpace(right))
            ++right;
        if (format.plainIn(right, kSeparators))
            to = right + 1;
    }
    format.replace(from, to, QString());
}

// The locale's long time format as the log shows it: without the time zone, and with the
// flexible day period ("B", "in the afternoon"), which QLocale does not know and would print as
// a letter, written as the am/pm marker.
QString longTimeFormatForLog(const QLocale& locale) {
    TimeFormat format(locale.timeFormat(QLocale::LongFormat));
    for (auto [from, to] = format.field(u't'); from >= 0; std::tie(from, to) = format.field(u't'))
        removeZone(format, from, to);
    for (auto [from, to] = format.field(u'B'); from >= 0; std::tie(from, to) = format.field(u'B'))
        format.replace(from, to, QStringLiteral("AP"));
    QString out = format.text().trimmed();
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out;
}

} // namespace

QString LogDateText(const QDateTime& when, const QLocale& locale) {
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(when.time(), longTimeFormatForLog(locale));
}

} // namespace vimbra
