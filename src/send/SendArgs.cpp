#include "send/SendArgs.h"

#include "platform/HostKeyword.h"

namespace vimbra::send {

namespace {
// "--area" and the like: the capture command the option names.
std::optional<CaptureCommand> CommandOption(const QString& arg) {
    if (!arg.startsWith(QLatin1String("--")))
        return std::nullopt;
    return CaptureCommandFromWord(arg.mid(2));
}
} // namespace

SendArgs ParseSendArgs(const QStringList& args) {
    SendArgs a;
    bool optionsDone = false;
    bool hostNext = false;
    bool hostGiven = false;
    for (const QString& arg : args) {
        if (hostNext) {
            a.host = arg;
            hostGiven = true;
            hostNext = false;
            continue;
        }
        if (!optionsDone && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            if (arg == QLatin1String("--")) {
                optionsDone = true;
                continue;
            }
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                a.mode = SendArgs::Mode::Help;
                return a;
            }
            if (arg == QLatin1String("--version")) {
                a.mode = SendArgs::Mode::Version;
                return a;
            }
            if (arg == QLatin1String("--host")) {
                hostNext = true;
                continue;
            }
            if (arg.startsWith(QLatin1String("--host="))) {
                a.host = arg.mid(7);
                hostGiven = true;
                continue;
            }
            if (const std::optional<CaptureCommand> command = CommandOption(arg)) {
                // Repeated, as two different ones: one command a call.
                if (a.command) {
                    a.error = QStringLiteral("only one capture command at a time");
                    return a;
                }
                a.command = command;
                continue;
            }
            a.error = QStringLiteral("unknown option %1").arg(arg);
            return a;
        }
        if (arg.isEmpty())
            continue; // the program skips empty arguments too
        a.programArgs << arg;
    }
    if (hostNext || (hostGiven && a.host.isEmpty())) {
        a.error = QStringLiteral("--host needs a name");
        return a;
    }
    if (!a.host.isEmpty()) {
        a.keyword = HostKeywordFor(a.host);
        a.programArgs << a.keyword;
    }
    if (a.command && !a.programArgs.isEmpty()) {
        a.error = QStringLiteral("a capture command takes no files or host keyword");
        return a;
    }
    a.files = a.programArgs;
    if (!a.host.isEmpty())
        a.files.removeLast(); // the keyword of --host
    else if (!a.files.isEmpty() && (a.files.last() == QLatin1String("vimbra") ||
                                    a.files.last() == QLatin1String("korvel")))
        a.keyword = a.files.takeLast();
    a.mode = SendArgs::Mode::Send;
    return a;
}

QString BuildHandOffText(const QStringList& absolutePaths, const QString& keyword) {
    QStringList parts;
    for (const QString& p : absolutePaths)
        parts << QLatin1Char('"') + p + QLatin1Char('"');
    if (!keyword.isEmpty())
        parts << keyword;
    return parts.join(QLatin1Char(' '));
}

QString SendUsageText() {
    return QStringLiteral(
        "Usage: vimbra-send [--host NAME] [FILE...] [vimbra|korvel]\n"
        "       vimbra-send --area | --window | --active | --clipboard\n"
        "\n"
        "Hands pictures to the running Vimbra Uploader, which queues and uploads them, and\n"
        "brings its window to the front; without files it only brings the window to the front.\n"
        "A last argument \"vimbra\" or \"korvel\" also chooses the image host for these and later\n"
        "uploads; --host NAME does the same for \"vimbra\", \"korvel\" or the name of one of your\n"
        "own upload destinations (vimbra-upload --destinations lists them). A destination\n"
        "description (.sxcu) is not uploaded: the program offers to add it.\n"
        "When the program is not running, it is started with the files (and the host), and this\n"
        "waits until it takes them; senders called close together end in one program.\n"
        "\n"
        "A capture command asks the program (started if it is not running) to capture as its\n"
        "buttons do, without bringing its window to the front; bind it to a key in the desktop's\n"
        "keyboard shortcuts. It goes alone: no files, no host keyword.\n"
        "  --area       select an area of the screen\n"
        "  --window     pick a window\n"
        "  --active     capture the active window now (as F11 after the F11 button)\n"
        "  --clipboard  take the picture on the clipboard\n"
        "\n"
        "Exit status: 0 handed over (or the program started with them), 1 failure or a file\n"
        "skipped, 2 bad usage.\n"
        "\n"
        "  --help       show this text\n"
        "  --version    show the version\n");
}

} // namespace vimbra::send
