#pragma once
// The date and time part of capture names: the pattern built from the naming preferences and its
// rendering against the clock's date, time and locale.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vimbra {

class Preferences;

// The capture date pattern for the naming preferences (date order, month names, milliseconds,
// am/pm, DateSeparator); empty with "Use Regional Settings". The separator (its first character,
// "-" when the edit is empty) is put in quotes when it is a letter or a quote, so it always
// stands for itself.
QString ProcessDateFormats(const Preferences& preferences);

// Renders a capture date pattern. Tokens: yyyy, mm, mmm (short month name), mmmm (long month
// name), dd, hh (01-12 when the pattern holds ampm, else 00-23), nn, ss, zzz, ampm (the locale's
// am or pm text); "/" and ":" are the locale's date and time separators; text in single or
// double quotes stands for itself; every other character stands for itself. Tokens are matched
// without regard to case.
QString FormatCaptureDate(const QString& pattern, const QDateTime& when, const QLocale& locale);

// The date in the locale's short date format, " - ", the time in its long time format (without a
// time zone), with every ":" made "." and every "/" made "-".
QString RegionalCaptureDate(const QDateTime& when, const QLocale& locale);

} // namespace vimbra
