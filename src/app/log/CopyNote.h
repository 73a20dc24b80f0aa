#pragma once
// What the status line says of text just put on the clipboard that will not stay there once the
// program has ended.
#include "platform/Clipboard.h"

#include <QString>

namespace vimbra {

// Empty when the text stays pastable after the program has ended.
inline QString CopyNote(Clipboard::AfterExit fate) {
    switch (fate) {
    case Clipboard::AfterExit::TooLarge:
        return QStringLiteral("The copied text is too large to keep after the program ends");
    case Clipboard::AfterExit::WhileRunning:
        return QStringLiteral(
            "The copied address stays on the clipboard only while the program runs");
    case Clipboard::AfterExit::Kept:
        break;
    }
    return {};
}

} // namespace vimbra
