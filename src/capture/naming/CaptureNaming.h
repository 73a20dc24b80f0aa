#pragma once
// File names of captures: built from the capture's label, the date and time and the naming
// preferences, in the program's temporary folder.
#include <QString>
#include <cstdint>

namespace vimbra {

class Clock;
class Preferences;

// The naming preferences read at each capture.
struct NamingOptions {
    bool AppNaming = true;  // "Use window title if available"
    bool MPCFix = true;     // remove " - Media Player Classic"
    bool RemoveExt = true;  // remove video file extensions from the label
    bool DateNaming = true; // "Include Date / Time"
    bool Regional = false;  // the locale's date and time formats
};

NamingOptions ReadNamingOptions(const Preferences& preferences);

// The label as it goes into a name with "Use window title if available": the characters a file
// name cannot hold on the other desktop removed, then (as ticked) the video extensions and the
// player's suffix.
QString CleanCaptureLabel(const QString& text, const NamingOptions& options);

// The naming state of one run of the program.
class CaptureNames {
public:
    explicit CaptureNames(const Clock& clock) : clock_(clock) {}

    // Set from the date preferences (ProcessDateFormats); empty until then.
    QString CaptureDatePattern;
    // Raised before each use when names are numbered; starts at 0 with every run.
    std::uint32_t CaptureCounter = 0;

    // The file name (no folder) for a capture. Numbered names skip numbers whose file already
    // lies in defaultCapturesFolder (AppDataFolder + "Captures/").
    QString BuildCaptureName(const QString& label, const QString& extension,
                             const NamingOptions& options, const QString& defaultCapturesFolder);

    // The full path in tempFolder (which ends with the separator) for a new capture file. The
    // name is BuildCaptureName's; when a file of that name is already there (another capture of
    // the same second still waiting, in this run or another) " (2)", " (3)", ... goes before the
    // extension. With neither the title nor the date in names: the label (without "/"), "__", a
    // temporary-style name "tmpXXXX.tmp" and the extension, chosen so that no file of that name
    // exists; no "tmpXXXX.tmp" file is made. The returned file is created empty (mode 0600) in
    // the same step that finds its name free, so two processes never get the same path; the
    // caller writes the picture over it, or removes it when it cannot. Throws std::runtime_error
    // when the file cannot be created (no such folder, no permission, a name too long).
    QString MakeCapturePath(const QString& label, const QString& extension,
                            const NamingOptions& options, const QString& tempFolder,
                            const QString& defaultCapturesFolder);

private:
    const Clock& clock_;
};

// True when a file (or a link, even a dangling one) of that path exists.
bool PathTaken(const QString& path);

} // namespace vimbra
