#pragma once
#include <QStringList>

#include <functional>

namespace vimbra {

class HandOffTarget;

// The program's arguments at the first tick: each one, with one leading and one trailing
// double quote removed, is queued when a file exists at it (empty ones are skipped); a last
// argument that is exactly "vimbra" or "korvel" selects the host; then the tick is armed.
// False (and nothing done) without arguments.
bool QueueCommandLineFiles(const QStringList& args,
                           const std::function<bool(const QString&)>& fileExists,
                           HandOffTarget& target);

} // namespace vimbra
