#include "hosts/SizeText.h"

#include "platform/Clock.h"

namespace vimbra {

QString SizeText(std::uint64_t n, QChar decimalSeparator) {
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" Bytes");
    std::uint64_t t = 0;
    const char* unit = nullptr;
    if (n < 1048576) {
        t = n * 100 / 1024;
        unit = " KB";
    } else if (n < 1073741824) {
        t = (n / 1024) * 100 / 1024;
        unit = " MB";
    } else {
        t = ((n / 1024) / 1024) * 100 / 1024;
        unit = " GB";
    }
    QString digits = QString::number(t);
    digits.insert(digits.size() - 2, decimalSeparator);
    return digits + QLatin1String(unit);
}

QChar SizeTextSeparator(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QLatin1Char(',') : point.at(0);
}

QChar SizeTextSeparator(const Clock& clock) {
    return SizeTextSeparator(clock.locale());
}

} // namespace vimbra
