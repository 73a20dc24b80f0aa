#include "platform/RunStart.h"

namespace vimbra {

namespace {
// Taken while the program starts, before any file of this run is written.
const struct timespec kRunStart = [] {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}();
} // namespace

bool WrittenBeforeThisRun(const struct timespec& modified) {
    return modified.tv_sec < kRunStart.tv_sec ||
           (modified.tv_sec == kRunStart.tv_sec && modified.tv_nsec < kRunStart.tv_nsec);
}

} // namespace vimbra
