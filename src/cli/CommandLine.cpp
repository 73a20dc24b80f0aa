#include "cli/CommandLine.h"

namespace vimbra::cli {

CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine cl;
    bool prepare = false, uploadOption = false, optionsDone = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsDone || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            cl.files << a;
        } else if (a == QLatin1String("--")) {
            optionsDone = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            cl.mode = CommandLine::Mode::Help;
            return cl;
        } else if (a == QLatin1String("--version")) {
            cl.mode = CommandLine::Mode::Version;
            return cl;
        } else if (a == QLatin1String("--prepare-only")) {
            prepare = true;
        } else if (a == QLatin1String("--force")) {
            cl.force = true;
        } else if (a == QLatin1String("--direct") || a == QLatin1String("--no-direct")) {
            cl.direct = a == QLatin1String("--direct") ? 1 : 0;
            uploadOption = true;
        } else if (a == QLatin1String("--host")) {
            if (i + 1 >= args.size()) {
                cl.error = QStringLiteral("--host needs a value (vimbra or korvel)");
                return cl;
            }
            cl.host = args[++i];
            if (cl.host != QLatin1String("vimbra") && cl.host != QLatin1String("korvel")) {
                cl.error = QStringLiteral("unknown host \"%1\" (vimbra or korvel)").arg(cl.host);
                return cl;
            }
            uploadOption = true;
        } else {
            cl.error = QStringLiteral("unknown option %1").arg(a);
            return cl;
        }
    }
    if (prepare && uploadOption) {
        cl.error = QStringLiteral("--prepare-only takes no upload options");
        return cl;
    }
    if (!prepare && cl.force) {
        cl.error = QStringLiteral("--force goes with --prepare-only");
        return cl;
    }
    if (cl.files.isEmpty()) {
        cl.error = QStringLiteral("no file given");
        return cl;
    }
    cl.mode = prepare ? CommandLine::Mode::Prepare : CommandLine::Mode::Upload;
    return cl;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: vimbra-upload [--host vimbra|korvel] [--direct|--no-direct] FILE...\n"
        "       vimbra-upload --prepare-only [--force] FILE...\n"
        "\n"
        "Uploads each picture (prepared as the program prepares it) and prints its address on\n"
        "a line of its own; messages go to stderr. Exit status: 0 all sent, 1 any failed,\n"
        "2 bad usage.\n"
        "\n"
        "  --host vimbra|korvel  the image host for this run (default: the program's choice)\n"
        "  --direct              print the picture's direct address\n"
        "  --no-direct           print the picture's page address\n"
        "  --prepare-only        prepare each picture as the upload would (shrink and\n"
        "                        re-encode it following the settings) and print the path\n"
        "                        of the file to use\n"
        "  --force               re-encode whatever the file's size, as a capture does\n"
        "  --help                show this text\n"
        "  --version             show the version\n");
}

} // namespace vimbra::cli
