#pragma once
// F11 through the desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts,
// offered by KDE Plasma 5.27 and later): the program binds one shortcut, "capture active
// window", with F11 as the key it would like; the desktop decides the key and tells us when it is
// pressed. The binding is made at the first grab and stays for the program's run; grabF11 and
// releaseF11 only arm and disarm it.
#include "platform/GlobalHotKey.h"
#include "platform/linux/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vimbra {

// One entry of the portal's list of shortcuts: (s id, a{sv} properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);
// Makes the types above known to QtDBus; safe to call more than once.
void RegisterPortalShortcutTypes();

class PortalHotKey final : public GlobalHotKey {
    Q_OBJECT
public:
    static constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr char kShortcutId[] = "capture-active-window";
    static constexpr char kSessionToken[] = "vimbra_uploader_f11";

    explicit PortalHotKey(QDBusConnection bus,
                          QString service = QString::fromLatin1(kPortalService),
                          QObject* parent = nullptr);
    ~PortalHotKey() override;

    // Whether the portal on `bus` offers global shortcuts (its version can be read).
    static bool offered(const QDBusConnection& bus,
                        const QString& service = QString::fromLatin1(kPortalService));

    // Binds the shortcut when it is not yet bound (the desktop may ask the user), then arms it;
    // false when the desktop refused or failed, or offers no global shortcuts.
    bool grabF11() override;
    bool releaseF11() override;
    // Where the desktop offers no global shortcuts, how to bind a desktop shortcut instead.
    QString bindHint() const override;

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);
    void onSessionClosed(const QVariantMap& details);

private:
    bool bind();
    void forgetSession();

    QDBusConnection bus_;
    QString service_;
    QString session_; // the portal's session object; empty until one is made
    bool bound_ = false;
    bool armed_ = false;
    mutable std::optional<bool> offered_; // asked the first time it matters
};

} // namespace vimbra

Q_DECLARE_METATYPE(vimbra::PortalShortcut)
