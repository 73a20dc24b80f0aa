#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vimbra {

// A descriptor the starter hands down on purpose: the program gets it as its descriptor 3, and
// the environment variable `variable` set to "3".
struct HandedDown {
    int fd = -1;
    QByteArray variable;
};

// Starts a program that outlives its starter and holds on to nothing of it: a session of its
// own, the root folder as its working folder (a drive the starter ran in can be unmounted),
// standard input, output and error on /dev/null (a caller reading our output through a pipe is
// not kept waiting until the program ends), and no other inherited descriptor open but the one
// handed down, if any. The arguments are passed as the file system's bytes. Returns the
// program's process id, or -1 (and why in `error`) when it could not be started.
pid_t StartDetachedProgram(const QString& program, const QStringList& args, QString& error,
                           const HandedDown& handDown = {});

// True while the process runs (a process that has ended but is not yet reaped does not count).
bool ProcessRuns(pid_t pid);

} // namespace vimbra
