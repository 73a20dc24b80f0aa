#pragma once
#include "platform/Paths.h"

namespace vimbra {

// XDG data home for the application data; a private per-user folder for temporary files.
class LinuxPaths final : public Paths {
public:
    QString GetAppDataPath() const override;
    QString GetTempFolder() const override;
};

// Creates (or checks) a private folder: a real folder (not a link), owned by this user, mode 0700.
// Returns false when the path exists as something else, belongs to another user, is writable by
// others or cannot be made private.
bool EnsurePrivateFolder(const QString& path);

} // namespace vimbra
