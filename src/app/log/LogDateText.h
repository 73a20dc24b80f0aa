#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vimbra {

// The date and time of a log row in the user's locale: the short date, a space and the long time
// (hours, minutes and seconds, without the time zone); the time is left out at exactly midnight.
QString LogDateText(const QDateTime& when, const QLocale& locale);

} // namespace vimbra
