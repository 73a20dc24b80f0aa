#include "hosts/VersionCheck.h"

#include "hosts/Scraping.h"
#include "net/HttpCli.h"
#include "platform/Dialogs.h"
#include "platform/ShellOpen.h"

namespace vimbra {

VersionCheck::VersionCheck(HttpCli& HttpCli2, VersionCheckUi& ui, Dialogs& dialogs,
                           ShellOpen& shell, QString endpoint, QString downloadPage)
    : http_(HttpCli2), ui_(ui), dialogs_(dialogs), shell_(shell), endpoint_(std::move(endpoint)),
      downloadPage_(std::move(downloadPage)) {}

void VersionCheck::CheckVersion() {
    ui_.setButton1Enabled(false);
    QByteArray received;
    http_.setURL(endpoint_.toUtf8());
    const bool fetched = http_.Get(received);
    const QStringList lines = fetched ? TextLines(ResponseText(received)) : QStringList();
    if (!fetched || lines.size() != 2) {
        dialogs_.showMessage(QStringLiteral("Error checking version"));
        ui_.setButton1Enabled(true);
        return;
    }
    bool ok = false;
    const long long newest = lines.at(1).toLongLong(&ok, 10);
    if (!ok) {
        dialogs_.showMessage(
            QStringLiteral("''%1'' is not a valid integer value").arg(lines.at(1)));
        ui_.setButton1Enabled(true);
        return;
    }
    if (newest <= kOwnVersion) {
        ui_.setLabel3Text(QStringLiteral("No new version."));
    } else if (dialogs_.confirm(QStringLiteral("New version found! Download?"))) {
        shell_.openUrl(downloadPage_);
        ui_.quitApplication();
    }
    ui_.setButton1Enabled(true);
}

} // namespace vimbra
