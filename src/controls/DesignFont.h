#pragma once
#include <QFont>

namespace vimbra {

// The font the windows are laid out for: Tahoma 8 (11 px). Where Tahoma is missing, the
// desktop's sans font one pixel smaller: the usual replacements run wider than Tahoma, and the
// fixed-size windows must still show every caption whole.
QFont DesignFont();

} // namespace vimbra
