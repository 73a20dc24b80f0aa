#pragma once
#include <QStringList>
#include <QTextStream>

namespace vimbra {
class Paths;
class Preferences;
} // namespace vimbra

namespace vimbra::cli {

// Prepares each file as the upload cycle would (ProcessResize with Force as given and
// DeleteSource only for our temporary copies, see InTempFolder) and prints the path to use, one
// line per file. A file that cannot be prepared gets its message on err. Returns the exit status: 0
// when every file was prepared, else 1.
int RunPrepare(const QStringList& files, bool force, const Preferences& prefs, const Paths& paths,
               QTextStream& out, QTextStream& err);

} // namespace vimbra::cli
