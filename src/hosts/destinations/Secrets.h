#pragma once
// Which parts of a destination are secrets (tokens, keys, passwords), and taking them out of a
// destination and putting them back, so that its file can be kept without them.
#include "hosts/destinations/Destination.h"

#include <QByteArray>
#include <QString>

namespace vimbra::destinations {

// What the file keeps where a secret was taken out. Plain text in either template syntax and
// in a query, so that the file stays a description the importer reads.
inline const QString kSecretPlaceholder = QStringLiteral("(kept-in-the-secret-service)");

// Whether a URL parameter, header or form field holds a secret: its name, in any letter case,
// contains auth, key, token, secret, pass, pwd, cookie, credential, session or signature
// (Authorization, X-API-Key, access_token, client_secret, password, ...), or its value is an
// HTTP credential ("Bearer ...", "Basic ..."). Empty values hold nothing.
bool IsSecret(const QString& name, const QString& value);

struct Withheld {
    Destination kept;   // the secrets replaced by kSecretPlaceholder
    QByteArray secrets; // what was taken out (JSON); empty when there was nothing
};

// Takes the secrets out: the values IsSecret names, and the request address when its query
// has such a parameter or it carries a password (the address keeps the placeholder there).
Withheld WithholdSecrets(const Destination& destination);

// Whether the destination holds placeholders that secrets must fill.
bool HasPlaceholders(const Destination& destination);

// Puts the secrets WithholdSecrets took out back in place of the placeholders; false, and why
// (never a secret), when a placeholder finds nothing to put there.
bool RestoreSecrets(Destination& destination, const QByteArray& secrets, QString* error);

} // namespace vimbra::destinations
