#pragma once
#include <QString>

namespace vimbra {

// An address taken from a host's answer is used only when this holds: one line, scheme http or
// https in any letter case, and a host name. Both host routines apply it, so the window and the
// command-line uploader take the same addresses.
bool IsWebAddress(const QString& address);

} // namespace vimbra
