// Desktop notifications over a private session bus (a dbus-daemon of the test's own, on a unix
// socket), with a notification service played by the test.
#include "platform/linux/desktop/DBusNotifications.h"

#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// The notification service: answers the capabilities it is given and records what it shows.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationService(QStringList capabilities)
        : capabilities_(std::move(capabilities)) {}
    struct Shown {
        QString app, icon, summary, body;
        QVariantMap hints;
    };
    std::vector<Shown> shown;
    int asked = 0;

public Q_SLOTS:
    QStringList GetCapabilities() {
        ++asked;
        return capabilities_;
    }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        shown.push_back({app, icon, summary, body, hints});
        return static_cast<uint>(shown.size());
    }

private:
    QStringList capabilities_;
};

class DBusNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A bus of the test's own that starts no service of the machine: a desktop's own
        // notification service, installed on the machine, would answer in place of the test's.
        if (QString why; !bus.start(why))
            GTEST_SKIP() << why.toStdString();
    }
    QDBusConnection connect(const QString& name) { return bus.connect(name); }
    // A service on the bus under the well-known name.
    std::unique_ptr<NotificationService> serve(QStringList capabilities) {
        auto service = std::make_unique<NotificationService>(std::move(capabilities));
        QDBusConnection c = connect(QStringLiteral("service"));
        EXPECT_TRUE(c.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                     service.get(), QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(c.registerService(kService));
        return service;
    }

    vimbra::PrivateSessionBus bus;
};

TEST_F(DBusNotificationsTest, BodyIsEscapedOnlyWhereTheServiceReadsMarkup) {
    const QString address = QStringLiteral("http://127.0.0.1/i/a.png?x=1&y=<2>");
    struct Case {
        const char* name;
        QStringList capabilities;
        QString body;
    } cases[] = {
        {"markup",
         {QStringLiteral("body"), QStringLiteral("body-markup")},
         address.toHtmlEscaped()},
        {"plain text", {QStringLiteral("body")}, address},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto service = serve(k.capabilities);
        vimbra::DBusNotifications notifications(connect(QStringLiteral("program")));
        // Sent before the capabilities are known, and after: both arrive, in order.
        notifications.notify(QStringLiteral("Picture sent!"), address);
        notifications.notify(QStringLiteral("Send Error"), QStringLiteral("b.png"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->shown.size() == 2; }, 10000));
        EXPECT_EQ(service->asked, 1);
        EXPECT_EQ(service->shown[0].app, QStringLiteral("Vimbra Uploader"));
        EXPECT_EQ(service->shown[0].summary, QStringLiteral("Picture sent!"));
        EXPECT_EQ(service->shown[0].body, k.body);
        EXPECT_EQ(service->shown[0].hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("vimbra-uploader"));
        EXPECT_EQ(service->shown[1].summary, QStringLiteral("Send Error"));
        EXPECT_EQ(service->shown[1].body, QStringLiteral("b.png"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }
}

// Without a service the messages are dropped; a service that starts later gets the next one.
TEST_F(DBusNotificationsTest, MessagesWithoutAServiceAreDroppedAndALaterServiceIsFound) {
    vimbra::DBusNotifications notifications(connect(QStringLiteral("program")));
    notifications.notify(QStringLiteral("Picture sent!"), QStringLiteral("http://a"));
    // The bus answers the capability question with an error; its watcher goes once that is in.
    ASSERT_FALSE(notifications.findChildren<QObject*>().isEmpty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return notifications.findChildren<QObject*>().isEmpty(); }, 10000));

    auto service = serve({QStringLiteral("body")});
    notifications.notify(QStringLiteral("Picture sent!"), QStringLiteral("http://b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->shown.size() == 1; }, 10000));
    EXPECT_EQ(service->shown[0].body, QStringLiteral("http://b"));
}

TEST(DBusNotifications, WithoutABusNothingIsSent) {
    vimbra::DBusNotifications notifications(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    notifications.notify(QStringLiteral("Picture sent!"), QStringLiteral("http://a"));
    EXPECT_TRUE(notifications.findChildren<QObject*>().isEmpty()); // nothing asked
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

} // namespace

#include "DBusNotificationsTest.moc"
