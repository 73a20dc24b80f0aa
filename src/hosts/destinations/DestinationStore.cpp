#include "hosts/destinations/DestinationStore.h"

namespace vimbra::destinations {

bool IsReservedName(const QString& name) {
    return name.compare(QLatin1String("vimbra"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("korvel"), Qt::CaseInsensitive) == 0;
}

QString UniqueName(const QString& wanted, const QStringList& taken) {
    const auto free = [&taken](const QString& name) {
        return !IsReservedName(name) && !taken.contains(name, Qt::CaseInsensitive);
    };
    if (free(wanted))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
        if (free(candidate))
            return candidate;
    }
}

} // namespace vimbra::destinations
