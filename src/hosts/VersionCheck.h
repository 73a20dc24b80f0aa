#pragma once
#include <QString>

namespace vimbra {

class HttpCli;
class Dialogs;
class ShellOpen;

// What the version check touches on the main window.
class VersionCheckUi {
public:
    virtual ~VersionCheckUi() = default;
    virtual void setButton1Enabled(bool enabled) = 0;
    virtual void setLabel3Text(const QString& text) = 0;
    // Ends the program as on any normal exit.
    virtual void quitApplication() = 0;
};

// Asks the version endpoint for the newest version number and offers the download page when it
// is newer than this program's.
class VersionCheck {
public:
    static constexpr long long kOwnVersion = 215;

    VersionCheck(HttpCli& HttpCli2, VersionCheckUi& ui, Dialogs& dialogs, ShellOpen& shell,
                 QString endpoint, QString downloadPage);
    void CheckVersion();

private:
    HttpCli& http_;
    VersionCheckUi& ui_;
    Dialogs& dialogs_;
    ShellOpen& shell_;
    QString endpoint_;
    QString downloadPage_;
};

} // namespace vimbra
