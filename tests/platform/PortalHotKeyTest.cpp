// F11 through the portal's global shortcuts, over a private session bus (a dbus-daemon of the
// test's own that starts nothing on demand) with the portal played by the test.
#include "platform/linux/portal/PortalHotKey.h"

#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vimbra {
namespace {

const QString kService = QString::fromLatin1(kPortalService);
const QString kPath = QString::fromLatin1(kPortalPath);
const QString kInterface = QString::fromLatin1(PortalHotKey::kInterface);

// The global shortcuts portal: makes sessions, records the bindings asked for and answers each
// request after its call has returned (with `bindCode` for bindings).
class FakeShortcutsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakeShortcutsPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
    uint version() const { return 1; }
    uint bindCode = 0;
    int sessions = 0;
    QString session;
    QList<QList<PortalShortcut>> bindings;
    QStringList tokens;                       // each session's token, in order
    QList<QList<PortalShortcut>> withSession; // the shortcuts that came with each session

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        ++sessions;
        tokens << options.value(QStringLiteral("session_handle_token")).toString();
        const QVariant shortcuts = options.value(QStringLiteral("shortcuts"));
        withSession << (shortcuts.canConvert<QDBusArgument>()
                            ? qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>())
                            : QList<PortalShortcut>());
        session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(sender(message),
                           options.value(QStringLiteral("session_handle_token")).toString());
        return answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    // The type is named in full: QtDBus finds it by the name written here.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionHandle,
                                  const QList<vimbra::PortalShortcut>& shortcuts,
                                  const QString& /*parentWindow*/, const QVariantMap& options,
                                  const QDBusMessage& message) {
        if (sessionHandle.path() == session)
            bindings << shortcuts;
        return answer(message, options, bindCode, {});
    }

private:
    static QString sender(const QDBusMessage& message) {
        QString name = message.service().mid(1);
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        return name;
    }
    QDBusObjectPath answer(const QDBusMessage& message, const QVariantMap& options, uint code,
                           const QVariantMap& results) {
        const QString request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            response << code << results;
            bus_.send(response);
        });
        return QDBusObjectPath(request);
    }
    QDBusConnection bus_;
};

// Counts the marker signal the test sends after the signals under test: the program's
// connection hands signals over in the order they came, so once the marker is in, every signal
// before it has been handled.
class Marker : public QObject {
    Q_OBJECT
public:
    int seen = 0;
public Q_SLOTS:
    void onMarker() { ++seen; }
};

class PortalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QString why; !bus.start(why))
            GTEST_SKIP() << why.toStdString();
        RegisterPortalShortcutTypes();
    }
    void TearDown() override { portal.reset(); }
    QDBusConnection connect(const QString& name) { return bus.connect(name); }
    FakeShortcutsPortal& serve() {
        portalBus = connect(QStringLiteral("portal"));
        portal = std::make_unique<FakeShortcutsPortal>(*portalBus);
        EXPECT_TRUE(portalBus->registerObject(kPath, portal.get(),
                                              QDBusConnection::ExportAllSlots |
                                                  QDBusConnection::ExportAllProperties));
        EXPECT_TRUE(portalBus->registerService(kService));
        return *portal;
    }
    // The portal tells of a press of `id` in `session`, then sends the marker; returns once the
    // program's connection has handled both.
    void press(const QString& session, const QString& id) {
        QDBusMessage activated =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1)
                  << QVariantMap();
        ASSERT_TRUE(portalBus->send(activated));
        const int before = marker.seen;
        ASSERT_TRUE(portalBus->send(
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Deactivated"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return marker.seen > before; }, 10000));
    }
    void watchMarker(QDBusConnection program) {
        ASSERT_TRUE(program.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"),
                                    &marker, SLOT(onMarker())));
    }

    PrivateSessionBus bus;
    std::optional<QDBusConnection> portalBus;
    std::unique_ptr<FakeShortcutsPortal> portal;
    Marker marker;
};

TEST_F(PortalHotKeyTest, OfferedOnlyWhereThePortalHasGlobalShortcuts) {
    const QDBusConnection program = connect(QStringLiteral("program"));
    EXPECT_FALSE(PortalHotKey::offered(program)) << "no portal at all";
    // A portal without the interface: its object answers, the property does not exist.
    QObject bare;
    QDBusConnection other = connect(QStringLiteral("bare portal"));
    ASSERT_TRUE(other.registerObject(kPath, &bare));
    ASSERT_TRUE(other.registerService(kService));
    EXPECT_FALSE(PortalHotKey::offered(program));
    {
        // F11 then tells how to bind a desktop shortcut instead, and is never taken.
        PortalHotKey key(program);
        EXPECT_TRUE(key.bindHint().contains(QStringLiteral("vimbra-send --active")));
        EXPECT_FALSE(key.grabF11());
    }
    ASSERT_TRUE(other.unregisterService(kService));
    serve();
    EXPECT_TRUE(PortalHotKey::offered(program));
    EXPECT_TRUE(PortalHotKey(program).bindHint().isEmpty());
}

TEST_F(PortalHotKeyTest, BindsF11OnceAndReportsOurPressesOnlyWhileArmed) {
    FakeShortcutsPortal& fake = serve();
    const QDBusConnection program = connect(QStringLiteral("program"));
    watchMarker(program);
    PortalHotKey key(program);
    QSignalSpy pressed(&key, &GlobalHotKey::pressed);

    press(QStringLiteral("/none"), QString::fromLatin1(PortalHotKey::kShortcutId));
    ASSERT_TRUE(key.grabF11());
    ASSERT_EQ(fake.bindings.size(), 1);
    ASSERT_EQ(fake.bindings[0].size(), 1);
    const PortalShortcut asked = fake.bindings[0][0];
    EXPECT_EQ(asked.id, QStringLiteral("capture-active-window"));
    EXPECT_EQ(asked.properties.value(QStringLiteral("description")).toString(),
              QStringLiteral("Capture active window"));
    EXPECT_EQ(asked.properties.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("F11"));

    struct Press {
        const char* what;
        QString session;
        QString id;
        int pressedAfter;
    } presses[] = {
        {"another shortcut", fake.session, QStringLiteral("other"), 0},
        {"another session", fake.session + QStringLiteral("x"), asked.id, 0},
        {"ours", fake.session, asked.id, 1},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        press(p.session, p.id);
        EXPECT_EQ(pressed.size(), p.pressedAfter);
    }

    // Disarmed, a press is not ours to take; armed again, the binding is kept.
    ASSERT_TRUE(key.releaseF11());
    press(fake.session, asked.id);
    EXPECT_EQ(pressed.size(), 1);
    ASSERT_TRUE(key.grabF11());
    press(fake.session, asked.id);
    EXPECT_EQ(pressed.size(), 2);
    EXPECT_EQ(fake.sessions, 1);
    EXPECT_EQ(fake.bindings.size(), 1);
}

// Desktops that bind only what comes with the session get F11 there; and a program started again
// in the same login asks under the same token, which such a desktop needs to hand it the key.
TEST_F(PortalHotKeyTest, SessionComesWithTheShortcutAndOneTokenAcrossStarts) {
    FakeShortcutsPortal& fake = serve();
    for (const char* run : {"first run", "run after a restart"}) {
        SCOPED_TRACE(run);
        const QDBusConnection program = connect(QString::fromLatin1(run));
        PortalHotKey key(program);
        ASSERT_TRUE(key.grabF11());
    }
    ASSERT_EQ(fake.sessions, 2);
    EXPECT_FALSE(fake.tokens[0].isEmpty());
    EXPECT_EQ(fake.tokens[0], fake.tokens[1]);
    for (const QList<PortalShortcut>& shortcuts : fake.withSession) {
        ASSERT_EQ(shortcuts.size(), 1);
        EXPECT_EQ(shortcuts[0].id, QStringLiteral("capture-active-window"));
        EXPECT_EQ(shortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
                  QStringLiteral("F11"));
    }
}

TEST_F(PortalHotKeyTest, RefusedBindingOrNoPortalIsNoGrab) {
    {
        const QDBusConnection program = connect(QStringLiteral("alone"));
        PortalHotKey key(program);
        EXPECT_FALSE(key.grabF11());
    }
    FakeShortcutsPortal& fake = serve();
    fake.bindCode = 2;
    const QDBusConnection program = connect(QStringLiteral("program"));
    watchMarker(program);
    PortalHotKey key(program);
    QSignalSpy pressed(&key, &GlobalHotKey::pressed);
    EXPECT_FALSE(key.grabF11());
    press(fake.session, QString::fromLatin1(PortalHotKey::kShortcutId));
    EXPECT_EQ(pressed.size(), 0);
    // Asked again at the next grab, in the same session.
    fake.bindCode = 0;
    EXPECT_TRUE(key.grabF11());
    EXPECT_EQ(fake.sessions, 1);
    EXPECT_EQ(fake.bindings.size(), 2);
}

} // namespace
} // namespace vimbra

#include "PortalHotKeyTest.moc"
