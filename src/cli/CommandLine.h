#pragma once
#include <QString>
#include <QStringList>

namespace vimbra::cli {

// What the command line of vimbra-upload asks for.
struct CommandLine {
    enum class Mode {
        Help,
        Version,
        Prepare,          // --prepare-only [--force] FILE...
        Upload,           // [--host NAME] [--direct|--no-direct] FILE...
        AddDestination,   // --add-destination FILE.sxcu | URL --public-url BASE
        ListDestinations, // --destinations
        Usage             // bad usage; `error` says what
    };
    Mode mode = Mode::Usage;
    bool force = false;
    // upload: "vimbra", "korvel", a destination's name, or empty for the preference
    QString host;
    int direct = -1; // upload: 1 --direct, 0 --no-direct, -1 the preference
    QStringList files;
    QString publicUrl;     // --add-destination URL: the stored pictures' public base address
    QString acceptHostKey; // upload: an SSH host key fingerprint the user accepts
    QString error;
};

// Parses the arguments after the program name. "--" ends the options.
CommandLine ParseCommandLine(const QStringList& args);

// The --help text.
QString UsageText();

} // namespace vimbra::cli
