#pragma once
#include <QString>

namespace vimbra::destinations {

// Text from the network shown to the user: one line, control characters out, at most 300
// characters (and "..." when cut).
QString OneLine(const QString& text);

} // namespace vimbra::destinations
