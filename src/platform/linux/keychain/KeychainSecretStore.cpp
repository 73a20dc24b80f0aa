#include "platform/linux/keychain/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace vimbra {

namespace {
// Looked up to learn whether a service answers; nothing is ever kept under it.
const QString kProbeKey = QStringLiteral("availability probe (never kept)");
const QString kNoService = QStringLiteral("no secret service runs");
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, Waits waits)
    : service_(std::move(service)), waits_(waits) {}

SecretStore::Result KeychainSecretStore::run(QKeychain::Job* job, std::chrono::milliseconds wait) {
    job->setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        bound.start(wait);
        loop.exec();
    }
    if (!finished) {
        // Still running: the service may yet answer into the job, so it lives on and goes
        // when it finishes. Nothing later is asked of a service that does not answer.
        job->setAutoDelete(true);
        available_ = false;
        return {Status::NoService, {}, QStringLiteral("the secret service did not answer")};
    }
    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            result.data = read->textData().toUtf8();
        break;
    case QKeychain::EntryNotFound:
        result.status = Status::NotFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        result.status = Status::NoService;
        result.error = kNoService;
        break;
    default:
        result.status = Status::Failed;
        result.error = job->errorString();
        break;
    }
    delete job;
    return result;
}

bool KeychainSecretStore::available() {
    if (!available_) {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(kProbeKey);
        const Result probe = run(job, waits_.probe);
        // Found or not found: either way a service answered. Any other answer (no session bus,
        // no service on it, a service that cannot be started) means none runs for us.
        if (!available_)
            available_ = probe.status == Status::Done || probe.status == Status::NotFound;
    }
    return *available_;
}

SecretStore::Result KeychainSecretStore::read(const QString& key) {
    if (!available())
        return {Status::NoService, {}, kNoService};
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    return run(job, waits_.job);
}

SecretStore::Result KeychainSecretStore::write(const QString& key, const QByteArray& secret) {
    if (!available())
        return {Status::NoService, {}, kNoService};
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    // As text, so that the desktop's keyring viewer shows it as it is.
    job->setTextData(QString::fromUtf8(secret));
    return run(job, waits_.job);
}

SecretStore::Result KeychainSecretStore::remove(const QString& key) {
    if (!available())
        return {Status::NoService, {}, kNoService};
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    return run(job, waits_.job);
}

} // namespace vimbra
