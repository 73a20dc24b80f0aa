/*
 * Wraps another destination store and moves secrets between each destination and the secret
 * service as it passes through. On the way in, a destination is split into a copy with
 * placeholders for the wrapped store and a JSON blob for the service; on the way out, find joins
 * the two again. The two places share no transaction, so the order of steps matters: add and
 * replace write the blob first and undo that when the file step fails. Where the service is
 * unavailable, changes go straight to the wrapped store.
 */
#include "hosts/destinations/SecretKeepingStore.h"

#include "hosts/destinations/DestinationFolder.h"
#include "hosts/destinations/Secrets.h"
#include "platform/SecretStore.h"

namespace vimbra::destinations {

namespace {

// The last argument fixes T, so a caller can return this call directly whatever its own result
// type; error may be null.
template <typename T> T Fail(QString* error, const QString& why, T nothing) {
    if (error)
        *error = why;
    return nothing;
}

QString NotKept(const SecretStore::Result& r) {
    return QStringLiteral("the secret service did not keep its tokens: %1").arg(r.error);
}

} // namespace

SecretKeepingStore::SecretKeepingStore(std::unique_ptr<DestinationStore> files,
                                       std::unique_ptr<SecretStore> secrets)
    : files_(std::move(files)), secrets_(std::move(secrets)) {}

SecretKeepingStore::~SecretKeepingStore() = default;

QStringList SecretKeepingStore::names() const {
    return files_->names();
}

std::optional<Destination> SecretKeepingStore::find(const QString& name, QString* error) const {
    std::optional<Destination> d = files_->find(name, error);
    // Without placeholders the file is complete, so the service is not asked and the destination
    // loads even where none runs.
    if (!d || !HasPlaceholders(*d))
        return d;
    const SecretStore::Result kept = secrets_->read(name);
    if (!kept.ok())
        return Fail(error,
                    QStringLiteral("the tokens of %1 cannot be read from the secret service: %2")
                        .arg(name, kept.status == SecretStore::Status::NotFound
                                       ? QStringLiteral("it has none under that name")
                                       : kept.error),
                    std::optional<Destination>());
    // A failure may leave some placeholders already filled in, so the half-restored destination is
    // dropped rather than returned.
    if (!RestoreSecrets(*d, kept.data, error))
        return std::nullopt;
    return d;
}

std::optional<QString> SecretKeepingStore::add(Destination destination, QString* error) {
    if (!secrets_->available())
        return files_->add(std::move(destination), error);
    // The name is settled first: the secrets are kept under it.
    destination.name = UniqueName(destination.name, files_->names());
    Withheld w = WithholdSecrets(destination);
    if (!w.secrets.isEmpty()) {
        if (const auto r = secrets_->write(destination.name, w.secrets); !r.ok())
            return Fail(error, NotKept(r), std::optional<QString>());
    }
    const std::optional<QString> name = files_->add(std::move(w.kept), error);
    // No file was written, so nothing refers to the entry made under this name a moment ago.
    if (!name && !w.secrets.isEmpty())
        secrets_->remove(destination.name);
    return name;
}

std::optional<QString> SecretKeepingStore::replace(const QString& name, Destination destination,
                                                   QString* error) {
    if (!secrets_->available())
        return files_->replace(name, std::move(destination), error);
    const QString newName = destination.name.trimmed();
    destination.name = newName;
    // Settled before the service is touched: its entries are kept under the names.
    QStringList others = files_->names();
    // A destination is no rival to itself, so its present name is left out of the names the new
    // one is checked against.
    others.removeAll(name);
    if (const QString refusal = RenameRefusal(name, newName, others); !refusal.isEmpty())
        return Fail(error, refusal, std::optional<QString>());
    Withheld w = WithholdSecrets(destination);
    // What the service holds now, put back if the file cannot be written.
    const SecretStore::Result before = secrets_->read(newName);
    if (!w.secrets.isEmpty()) {
        if (const auto r = secrets_->write(newName, w.secrets); !r.ok())
            return Fail(error, NotKept(r), std::optional<QString>());
    }
    const std::optional<QString> kept = files_->replace(name, std::move(w.kept), error);
    if (!kept) {
        if (before.ok())
            secrets_->write(newName, before.data);
        else if (!w.secrets.isEmpty())
            secrets_->remove(newName);
        return std::nullopt;
    }
    if (w.secrets.isEmpty() && before.ok())
        secrets_->remove(newName);
    // After a rename the entry under the old name goes last, once the file step has succeeded;
    // until then the old file may still need it.
    if (name != newName)
        secrets_->remove(name);
    return kept;
}

bool SecretKeepingStore::remove(const QString& name, QString* error) {
    if (!files_->remove(name, error))
        return false;
    // The file goes first: if it cannot be removed, its placeholders still have an entry to be
    // filled from.
    if (secrets_->available())
        secrets_->remove(name);
    return true;
}

DestinationStore::SecretKeeping SecretKeepingStore::secretKeeping() {
    return secrets_->available() ? SecretKeeping::SecretService : SecretKeeping::PrivateFile;
}

std::unique_ptr<DestinationStore> OpenUserDestinations(std::unique_ptr<SecretStore> secrets) {
    return std::make_unique<SecretKeepingStore>(
        std::make_unique<DestinationFolder>(DefaultDestinationFolder()), std::move(secrets));
}

} // namespace vimbra::destinations
