#pragma once
#include <QString>

namespace vimbra {

// Where the program keeps its files.
class Paths {
public:
    virtual ~Paths() = default;
    // The user's application-data folder (XDG data home); empty when it cannot be found.
    virtual QString GetAppDataPath() const = 0;
    // The program's private temporary folder (created on demand, owned by the user, mode 0700,
    // not a symbolic link), with a trailing separator; empty when no such folder can be had.
    virtual QString GetTempFolder() const = 0;
};

} // namespace vimbra
