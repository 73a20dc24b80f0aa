#pragma once
#include "platform/CaptureCommands.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vimbra::send {

// What the command line of vimbra-send asks for: [--host NAME] [FILE...] [vimbra|korvel], or
// one capture command (--area, --window, --active, --clipboard) alone.
struct SendArgs {
    enum class Mode { Help, Version, Send, Usage };
    Mode mode = Mode::Usage;
    QStringList files;                     // as given
    QString keyword;                       // "vimbra", "korvel", a destination's or empty
    QString host;                          // the name --host gave, or empty
    std::optional<CaptureCommand> command; // a capture instead of files
    QStringList programArgs; // what a freshly started program gets: the files and the keyword
    QString error;           // Usage: what is wrong
    // Arguments whose bytes no text can carry (not valid in the system's encoding), as decoded.
    QStringList undecodable;
};

// Parses the arguments after the program name. A last argument "vimbra" or "korvel" (exact
// case) is the host keyword; --host NAME (or --host=NAME) names the host or one of the user's
// destinations instead (platform/HostKeyword.h). "--" ends the options. A capture command goes
// with nothing else.
SendArgs ParseSendArgs(const QStringList& args);

// The hand-off text: each path absolute and in double quotes, single spaces between them, then
// a space and the keyword if there is one.
QString BuildHandOffText(const QStringList& absolutePaths, const QString& keyword);

QString SendUsageText();

} // namespace vimbra::send
