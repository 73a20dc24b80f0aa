/*
 * Loads the host addresses, with stored values taking the place of the defaults, and derives from
 * them the domains, pages and window title shown to the user.
 */
#include "storage/HostAddresses.h"

#include "platform/PreferenceStore.h"

#include <QUrl>

namespace vimbra {

namespace {
// Drops port and path. Text without a scheme parses as a path and gives an empty host.
QString HostOf(const QString& address) {
    return QUrl(address).host();
}

QString Domain(const QString& address) {
    QString host = HostOf(address);
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}
} // namespace

// A missing or empty entry keeps the default, so an address cannot be blanked through the store.
HostAddresses HostAddresses::Load(const PreferenceStore& store) {
    HostAddresses h;
    auto take = [&store](const char* name, QString& field) {
        if (auto v = store.value(QStringLiteral("Hosts/") + QLatin1String(name));
            v && !v->isEmpty())
            field = *v;
    };
    take("VimbraHome", h.vimbraHome);
    take("VimbraView", h.vimbraView);
    take("KorvelHome", h.korvelHome);
    take("KorvelUpload", h.korvelUpload);
    take("VersionCheck", h.versionCheck);
    take("DownloadPage", h.downloadPage);
    return h;
}

QString HostAddresses::vimbraDomain() const {
    return Domain(vimbraHome);
}
QString HostAddresses::korvelDomain() const {
    return Domain(korvelHome);
}
QString HostAddresses::makerDomain() const {
    return Domain(downloadPage);
}
QString HostAddresses::makerAddress() const {
    return QStringLiteral("www.") + makerDomain();
}

// authority() keeps a port, which the domain functions drop; only the path is replaced.
QString HostAddresses::makerHomePage() const {
    const QUrl page(downloadPage);
    return page.scheme() + QStringLiteral("://") + page.authority() + QStringLiteral("/");
}

QString HostAddresses::donationPage() const {
    const QUrl page(downloadPage);
    return page.scheme() + QStringLiteral("://") + page.authority() +
           QStringLiteral("/apps/donationsVimbraUploader.htm");
}

// With the defaults this gives "vimbra.example Uploader v2.15 by makerworks.example".
QString ApplicationTitle(const HostAddresses& hosts) {
    return hosts.vimbraDomain() + QStringLiteral(" Uploader v2.15 by ") + hosts.makerDomain();
}

} // namespace vimbra
