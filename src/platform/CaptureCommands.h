#pragma once
// Capture commands that other processes hand to the running program (vimbra-send --area ...):
// a hand-off text under a data number of its own, so that no file list is ever taken for one.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vimbra {

// Marks a hand-off text as a capture command; the file-list number is HandOffId.
inline constexpr quint32 HandOffCommandId = 71422;
// Marks a hand-off text (quoted paths, as under HandOffId) as files to open in the capture
// editor; what the editor gives is queued for upload (vimbra-send --edit).
inline constexpr quint32 HandOffEditId = 71423;

// What the command asks for, as the matching button or tray item would run it.
// Set in the environment of a program started for a capture of the window in front: its window
// comes up minimised, so that the window to capture stays the active one.
inline constexpr char kStartBehindVariable[] = "VIMBRA_START_BEHIND";

enum class CaptureCommand {
    Area,      // "area": the area selection
    Window,    // "window": the window picker
    Active,    // "active": the window that is active now, as F11 would take it
    Clipboard, // "clipboard": the picture on the clipboard
};

inline QString CaptureCommandWord(CaptureCommand command) {
    switch (command) {
    case CaptureCommand::Area:
        return QStringLiteral("area");
    case CaptureCommand::Window:
        return QStringLiteral("window");
    case CaptureCommand::Active:
        return QStringLiteral("active");
    case CaptureCommand::Clipboard:
        break;
    }
    return QStringLiteral("clipboard");
}

// The command a word names (exact, small letters); none for any other text.
inline std::optional<CaptureCommand> CaptureCommandFromWord(const QString& word) {
    for (const CaptureCommand c : {CaptureCommand::Area, CaptureCommand::Window,
                                   CaptureCommand::Active, CaptureCommand::Clipboard})
        if (word == CaptureCommandWord(c))
            return c;
    return std::nullopt;
}

} // namespace vimbra
