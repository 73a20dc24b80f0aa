#pragma once
#include <QString>

namespace vimbra {

class PreferenceStore;

// Addresses of the two image hosts, the version-check endpoint and the download page. Defaults
// lie under reserved example domains; the store's group "Hosts" overrides them (tests and the
// local host emulator point them at loopback). The settings window does not show them.
struct HostAddresses {
    QString vimbraHome = QStringLiteral("http://www.vimbra.example");
    QString vimbraView = QStringLiteral("http://vimbra.example/view.php?pic=");
    QString korvelHome = QStringLiteral("http://www.korvel.example");
    QString korvelUpload = QStringLiteral("http://www.korvel.example/upload.php");
    QString versionCheck =
        QStringLiteral("http://makerworks.example/apps/versioncheck.php?app=VimbraUploader");
    QString downloadPage = QStringLiteral("http://www.makerworks.example/vimbra-uploader/");

    static HostAddresses Load(const PreferenceStore& store);

    // Web domains as shown to the user ("vimbra.example"): the host name without "www.".
    QString vimbraDomain() const;
    QString korvelDomain() const;
    QString makerDomain() const;
    // The maker's web address as shown in "by ..." ("www.makerworks.example").
    QString makerAddress() const;
    // The maker's home page and the donation page.
    QString makerHomePage() const;
    QString donationPage() const;
};

// "<vimbra domain> Uploader v2.15 by <maker domain>"
QString ApplicationTitle(const HostAddresses& hosts);

} // namespace vimbra
