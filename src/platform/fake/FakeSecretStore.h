#pragma once
// A secret service in memory, or none at all, for tests.
#include "platform/SecretStore.h"

#include <QHash>

namespace vimbra::fake {

class FakeSecretStore final : public SecretStore {
public:
    explicit FakeSecretStore(bool running = true) : running_(running) {}

    bool available() override { return running_; }
    Result read(const QString& key) override {
        if (!running_)
            return {Status::NoService, {}, QStringLiteral("no secret service runs")};
        if (!entries.contains(key))
            return {Status::NotFound, {}, QStringLiteral("no such entry")};
        return {Status::Done, entries.value(key), {}};
    }
    Result write(const QString& key, const QByteArray& secret) override {
        if (!running_)
            return {Status::NoService, {}, QStringLiteral("no secret service runs")};
        if (refuseWrites)
            return {Status::Failed, {}, QStringLiteral("the keyring is locked")};
        entries.insert(key, secret);
        return {};
    }
    Result remove(const QString& key) override {
        if (!running_)
            return {Status::NoService, {}, QStringLiteral("no secret service runs")};
        return entries.remove(key) > 0 ? Result{} : Result{Status::NotFound, {}, {}};
    }

    QHash<QString, QByteArray> entries;
    bool refuseWrites = false;

private:
    bool running_;
};

} // namespace vimbra::fake
