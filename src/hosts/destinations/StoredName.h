#pragma once
// The name a picture is stored under on the user's own storage.
#include <QString>

namespace vimbra::destinations {

// The picture's own file name, or randomLength random letters and digits when randomLength is
// above 0; the extension is kept either way. Characters a server or an address could read
// otherwise (control characters, "/", "\", quotes, "%", "#", "?") become "_".
QString StoredName(const QString& path, int randomLength);

// randomLength random letters and digits followed by extension (with its dot, or empty).
QString RandomName(int length, const QString& extension);

// The extension of a name with its dot ("a.b.png" -> ".png"), or empty.
QString ExtensionOf(const QString& name);

// A name for the file while it is being sent, in the same folder, hidden and unlike any picture's.
QString TemporaryName();

} // namespace vimbra::destinations
