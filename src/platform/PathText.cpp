#include "platform/PathText.h"

namespace vimbra {

QString EnsureTrailingBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(kFolderSeparator))
        return path;
    return path + kFolderSeparator;
}

} // namespace vimbra
