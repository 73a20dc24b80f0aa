#pragma once
#include <QString>

namespace vimbra {

// Where a helper program of ours lives, given the folder of the running program: beside it (the
// build tree), else in the helpers' folder of an installed program (libexec/vimbra-uploader,
// found from the program's bin folder). The path beside the program when neither holds it.
QString HelperProgramPath(const QString& programFolder, const QString& name);

} // namespace vimbra
