#include "hosts/VersionCheck.h"

#include "hosts/AnswerScraping.h"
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
    const VersionAnswer answer = fetched ? ParseVersionAnswer(received) : VersionAnswer{};
    if (answer.kind == VersionAnswer::Kind::Malformed) {
        dialogs_.showMessage(QStringLiteral("Error checking version"));
        ui_.setButton1Enabled(true);
        return;
    }
    if (answer.kind == VersionAnswer::Kind::NotANumber) {
        dialogs_.showMessage(
            QStringLiteral("''%1'' is not a valid integer value").arg(answer.numberText));
        ui_.setButton1Enabled(true);
        return;
    }
    if (answer.newest <= kOwnVersion) {
        ui_.setLabel3Text(QStringLiteral("No new version."));
    } else if (dialogs_.confirm(QStringLiteral("New version found! Download?"))) {
        shell_.openUrl(downloadPage_);
        ui_.quitApplication();
    }
    ui_.setButton1Enabled(true);
}

} // namespace vimbra
