/*
 * Turns the arguments into a CommandLine in one pass from left to right. Help, version, adding and
 * listing destinations are settled as soon as their option is met, and the parser returns there.
 * The other options and the files are only collected, and the rules on which of them go together
 * are checked after the last argument. Any mistake ends the parsing with a text in `error` and the
 * mode Usage, so a caller has to look at the mode before it uses the other fields.
 */
#include "cli/CommandLine.h"

namespace vimbra::cli {

CommandLine ParseCommandLine(const QStringList& args) {
    // The mode starts as Usage and changes only when a request is accepted, so most error returns
    // below need to set nothing but their text.
    CommandLine cl;
    // uploadOption notes that --host, --direct, --no-direct or --accept-host-key was seen. A new
    // option meant for uploads has to set it too, or --prepare-only would let it pass.
    bool prepare = false, uploadOption = false, optionsDone = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-" counts as a file name. After "--" everything does, even a second "--", which
        // is why optionsDone is tested first.
        if (optionsDone || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            cl.files << a;
        } else if (a == QLatin1String("--")) {
            optionsDone = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Returns before the rest is read, so the first decisive argument wins: "--help
            // --bogus" shows the help, "--bogus --help" is an error.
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
            // The last of the two wins when both are given; direct stays -1 when neither is.
            cl.direct = a == QLatin1String("--direct") ? 1 : 0;
            uploadOption = true;
        } else if (a == QLatin1String("--host")) {
            // Whether a name other than the two hosts' is a destination is known only once
            // the destinations are read.
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                cl.error = QStringLiteral("--host needs a value (vimbra, korvel or a destination)");
                return cl;
            }
            // Stepping i over the value keeps it from being read as a file on the next round.
            cl.host = args[++i];
            uploadOption = true;
        } else if (a == QLatin1String("--add-destination")) {
            // FILE.sxcu, or URL --public-url BASE, and nothing else.
            const bool withBase = args.size() == 4 && args[2] == QLatin1String("--public-url");
            // The option must come first, with a total of 2 arguments (option, file) or 4 (option,
            // address, --public-url, BASE). "--public-url" is known only in this place; anywhere
            // else it ends as an unknown option.
            if (i != 0 || (args.size() != 2 && !withBase)) {
                cl.error = QStringLiteral("--add-destination takes one .sxcu file, or an "
                                          "address and --public-url BASE, and nothing else");
                return cl;
            }
            cl.mode = CommandLine::Mode::AddDestination;
            // `files` carries the .sxcu path or the address here, not a picture. publicUrl is
            // filled only in the form with an address.
            cl.files = QStringList{args[1]};
            if (withBase)
                cl.publicUrl = args[3];
            return cl;
        } else if (a == QLatin1String("--accept-host-key")) {
            // Only the prefix is checked, with its case; what follows it is passed on as typed.
            if (i + 1 >= args.size() || !args[i + 1].startsWith(QLatin1String("SHA256:"))) {
                cl.error = QStringLiteral("--accept-host-key needs a fingerprint (SHA256:...)");
                return cl;
            }
            cl.acceptHostKey = args[++i];
            uploadOption = true;
        } else if (a == QLatin1String("--destinations")) {
            // The option has to be the sole argument, so files or options on either side of it
            // make this a usage error.
            cl.mode =
                args.size() == 1 ? CommandLine::Mode::ListDestinations : CommandLine::Mode::Usage;
            if (args.size() != 1)
                cl.error = QStringLiteral("--destinations takes nothing else");
            return cl;
        } else {
            // Values are read only from the next argument, so "--host=vimbra" ends up here, as
            // does a file name with a leading dash unless "--" comes before it.
            cl.error = QStringLiteral("unknown option %1").arg(a);
            return cl;
        }
    }
    // Checked after the loop because options may come in any order: "--force a.png --prepare-only"
    // is valid although --force is met first.
    if (prepare && uploadOption) {
        cl.error = QStringLiteral("--prepare-only takes no upload options");
        return cl;
    }
    if (!prepare && cl.force) {
        cl.error = QStringLiteral("--force goes with --prepare-only");
        return cl;
    }
    // Reached also with "--" alone, which ends the options but names no file.
    if (cl.files.isEmpty()) {
        cl.error = QStringLiteral("no file given");
        return cl;
    }
    cl.mode = prepare ? CommandLine::Mode::Prepare : CommandLine::Mode::Upload;
    return cl;
}

// The text is written by hand, not drawn from the parser, so a changed option has to be changed in
// both. It ends with a line break of its own.
QString UsageText() {
    return QStringLiteral(
        "Usage: vimbra-upload [--host NAME] [--direct|--no-direct] FILE...\n"
        "       vimbra-upload --prepare-only [--force] FILE...\n"
        "       vimbra-upload --add-destination FILE.sxcu\n"
        "       vimbra-upload --add-destination URL --public-url BASE\n"
        "       vimbra-upload --destinations\n"
        "\n"
        "Uploads each picture (prepared as the program prepares it) and prints its address on\n"
        "a line of its own; messages go to stderr. Exit status: 0 all sent, 1 any failed,\n"
        "2 bad usage.\n"
        "\n"
        "  --host NAME           the image host for this run: vimbra, korvel or the name\n"
        "                        of one of your destinations (default: the program's choice)\n"
        "  --direct              print the picture's direct address\n"
        "  --no-direct           print the picture's page address\n"
        "  --prepare-only        prepare each picture as the upload would (shrink and\n"
        "                        re-encode it following the settings) and print the path\n"
        "                        of the file to use\n"
        "  --force               re-encode whatever the file's size, as a capture does\n"
        "  --add-destination FILE.sxcu\n"
        "                        keep the upload destination the file describes and print\n"
        "                        the name it is used by\n"
        "  --add-destination URL --public-url BASE\n"
        "                        keep your own storage as a destination: sftp://user@host/dir/,\n"
        "                        ftps://user@host/dir/, ftp://... (unencrypted), or\n"
        "                        s3://bucket/prefix/?endpoint=https://host&region=REGION;\n"
        "                        pictures are at BASE + their stored name. Secrets come from\n"
        "                        VIMBRA_DESTINATION_PASSWORD, VIMBRA_DESTINATION_KEY_ID and\n"
        "                        VIMBRA_DESTINATION_SECRET\n"
        "  --accept-host-key SHA256:...\n"
        "                        accept and keep that SSH host key of an unknown server\n"
        "  --destinations        list your destinations' names, one a line\n"
        "  --help                show this text\n"
        "  --version             show the version\n");
}

} // namespace vimbra::cli
