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

QString RenameRefusal(const QString& oldName, const QString& newName, const QStringList& taken) {
    if (newName.trimmed().isEmpty())
        return QStringLiteral("a destination needs a name");
    if (newName.compare(oldName, Qt::CaseInsensitive) == 0)
        return {};
    if (IsReservedName(newName))
        return QStringLiteral("the name %1 belongs to a built-in host").arg(newName);
    if (taken.contains(newName, Qt::CaseInsensitive))
        return QStringLiteral("another destination is called %1").arg(newName);
    return {};
}

} // namespace vimbra::destinations
