#pragma once
// Leftover files of earlier runs are told from files of this run by their time: a file written
// since this run began may belong to a writer of this run (or of another running instance) that
// has not locked it yet, and is never removed.
#include <ctime>

namespace vimbra {

// Whether a file last modified at `modified` was written before this process started.
bool WrittenBeforeThisRun(const struct timespec& modified);

} // namespace vimbra
