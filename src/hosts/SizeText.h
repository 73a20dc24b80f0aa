#pragma once
#include <QChar>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace vimbra {

class Clock;

// A byte count as the user reads it: "812 Bytes", "1.50 KB", "4.76 MB", "2.00 GB", two decimals
// cut (not rounded), no grouping, the given decimal separator.
QString SizeText(std::uint64_t n, QChar decimalSeparator);
// The first character of the locale's decimal separator; ',' when it gives none.
QChar SizeTextSeparator(const QLocale& locale);
// The same for the user's locale as the platform reports it; read it once per process.
QChar SizeTextSeparator(const Clock& clock);

} // namespace vimbra
