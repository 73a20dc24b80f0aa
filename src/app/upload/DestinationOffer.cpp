/*
 * Takes a description file through reading, a question to the user and storing. A failure to read
 * or store shows an error, a refusal ends silently, and only a stored destination reaches the two
 * callbacks.
 */
#include "app/upload/DestinationOffer.h"

#include "hosts/destinations/DestinationStore.h"
#include "hosts/destinations/SxcuImport.h"
#include "platform/Dialogs.h"

namespace vimbra {

QString DestinationOffer::QuestionText(const QString& name, const QString& host) {
    // Both values go in with one call, so a name containing "%2" is shown as it is, not replaced
    // by the host.
    return QStringLiteral("Add the upload destination \"%1\"? It sends pictures to %2.")
        .arg(name, host);
}

bool DestinationOffer::Offer(const QString& path) {
    destinations::ImportResult read = destinations::ReadSxcuFile(path);
    if (!read.destination) {
        dialogs_.showMessage(QStringLiteral("Not an upload destination: %1").arg(read.reason),
                             Dialogs::Kind::Error);
        return false;
    }
    // The name it will be kept under: a name taken already gets a number.
    const QString name = destinations::UniqueName(read.destination->name, store_.names());
    if (!dialogs_.confirm(QuestionText(name, destinations::RequestHostText(*read.destination))))
        return false;
    QString why;
    // Moved from only now, as the question needed its name and host. The status below uses the
    // name the store returns.
    const std::optional<QString> kept = store_.add(std::move(*read.destination), &why);
    if (!kept) {
        dialogs_.showMessage(QStringLiteral("The upload destination cannot be kept: %1").arg(why),
                             Dialogs::Kind::Error);
        return false;
    }
    if (added_)
        added_();
    if (status_)
        status_(QStringLiteral("Upload destination \"%1\" added.").arg(*kept));
    return true;
}

} // namespace vimbra
