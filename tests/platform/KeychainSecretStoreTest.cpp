// The secret service through QtKeychain when a service takes the name on the bus but never
// answers: every call comes back after its bound, as "no secret service".
#include "platform/linux/keychain/KeychainSecretStore.h"
#include "PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

// Takes every call and answers none.
class SilentService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        message.setDelayedReply(true);
        ++calls;
        return true;
    }
    int calls = 0;
};

TEST(KeychainSecretStore, AServiceThatNeverAnswersCountsAsNone) {
    PrivateSessionBus bus;
    QString why;
    ASSERT_TRUE(bus.start(why)) << why.toStdString();
    // libsecret finds the bus as every program does, before its first call.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection silent = bus.connect(QStringLiteral("silent"));
    SilentService service;
    ASSERT_TRUE(silent.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service,
                                             QDBusConnection::SubPath));
    ASSERT_TRUE(silent.registerService(QStringLiteral("org.freedesktop.secrets")));

    KeychainSecretStore store(QStringLiteral("Vimbra Uploader test"),
                              {std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    EXPECT_FALSE(store.available());
    EXPECT_GT(service.calls, 0) << "the question reached the service";
    const SecretStore::Result written = store.write(QStringLiteral("Mine"), "tok-1");
    EXPECT_EQ(written.status, SecretStore::Status::NoService);
    EXPECT_FALSE(written.error.contains(QStringLiteral("tok-1")));
    EXPECT_EQ(store.read(QStringLiteral("Mine")).status, SecretStore::Status::NoService);
}

} // namespace
} // namespace vimbra
