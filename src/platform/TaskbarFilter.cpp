#include "platform/TaskbarFilter.h"

namespace vimbra {

bool ShowsOnTaskbar(const WindowFacts& facts) {
    if (facts.transient || facts.skipTaskbar)
        return false;
    return facts.types.empty() || facts.types.front() == WindowFacts::Type::Normal;
}

} // namespace vimbra
