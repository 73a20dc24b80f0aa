#pragma once
// Keeping a prepared capture in the captures folder.
#include <QString>
#include <functional>

namespace vimbra {

struct StoredCapture {
    bool stored = false;
    QString target; // the path tried (the copy's path when stored)
    QString error;  // why nothing was stored, for the user
};

// Copies the prepared capture into capturesFolder (which ends with the separator) under its own
// name; while that name is taken there, a random number from 0 to 99998 goes in front of it (the
// end of the name before its extension giving way where the name would grow beyond what a folder
// takes). The copy never replaces a file. Nothing is stored when the folder is missing or cannot be
// written: the result says why, and the prepared file stays where it is. `random` gives the numbers
// (the process's generator when empty).
StoredCapture StoreCapture(const QString& preparedPath, const QString& capturesFolder,
                           const std::function<int()>& random = {});

} // namespace vimbra
