#pragma once
// SecretStore over QtKeychain: entries of one service name, each under a key. QtKeychain's jobs
// answer asynchronously; each call here waits for its job in a local event loop, bounded, so it
// works in the window program and in the command-line tools alike. A job that does not answer
// in time counts as "no secret service" for the rest of the object's life: QtKeychain runs its
// jobs one after another, and every later job would queue behind the one that hangs.
#include "platform/SecretStore.h"

#include <chrono>
#include <optional>

namespace QKeychain {
class Job;
}

namespace vimbra {

class KeychainSecretStore final : public SecretStore {
public:
    struct Waits {
        // For the first question, which finds out whether a service runs. It never makes the
        // service ask the user anything: it looks up a key that is never written.
        std::chrono::milliseconds probe{10000};
        // For the others, which may wait for the user to unlock the keyring.
        std::chrono::milliseconds job{120000};
    };

    explicit KeychainSecretStore(QString service, Waits waits);
    KeychainSecretStore(const KeychainSecretStore&) = delete;
    KeychainSecretStore& operator=(const KeychainSecretStore&) = delete;

    bool available() override;
    Result read(const QString& key) override;
    Result write(const QString& key, const QByteArray& secret) override;
    Result remove(const QString& key) override;

private:
    // Starts the job and waits for it; the job is deleted here, or by itself when it finishes
    // after the wait gave up on it.
    Result run(QKeychain::Job* job, std::chrono::milliseconds wait);

    const QString service_;
    const Waits waits_;
    std::optional<bool> available_;
};

} // namespace vimbra
