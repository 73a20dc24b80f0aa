#pragma once
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vimbra {

// Starts a program that outlives its starter and holds on to nothing of it: a session of its
// own, standard input, output and error on /dev/null (a caller reading our output through a
// pipe is not kept waiting until the program ends), and no other inherited descriptor open. The
// arguments are passed as the file system's bytes. Returns the program's process id, or -1 (and
// why in `error`) when it could not be started.
pid_t StartDetachedProgram(const QString& program, const QStringList& args, QString& error);

// True while the process runs (a process that has ended but is not yet reaped does not count).
bool ProcessRuns(pid_t pid);

} // namespace vimbra
