#pragma once
// File names of captures: built from the capture's label, the date and time and the naming
// preferences, in the program's temporary folder.
#include "imaging/FileOutput.h"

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

// Longest file name a folder takes, in bytes of UTF-8.
inline constexpr int kMaxFileNameBytes = 255;
// Longest name of a capture file: the writer first writes "<name>.partXXXXXX" beside it, which
// must fit as well.
inline constexpr int kMaxCaptureNameBytes =
    kMaxFileNameBytes - static_cast<int>(kPartialNameExtraBytes);

// The text cut at its end to at most maxBytes of UTF-8, never inside a character.
QString CutToUtf8Bytes(const QString& text, int maxBytes);
// stem + ending, the stem cut at its end so that the whole takes at most maxBytes of UTF-8.
QString FitFileName(const QString& stem, const QString& ending, int maxBytes);

// Removes the control characters (0-31 and 127), which no file name should hold.
void RemoveControlCharacters(QString& text);

// The label as it goes into a name with "Use window title if available": the characters a file
// name cannot hold on the other desktop and the control characters removed, then (as ticked) the
// video extensions and the player's suffix.
QString CleanCaptureLabel(const QString& text, const NamingOptions& options);

// The naming state of one run of the program.
class CaptureNames {
public:
    explicit CaptureNames(const Clock& clock) : clock_(clock) {}

    // Set from the date preferences (ProcessDateFormats); empty until then.
    QString CaptureDatePattern;
    // Raised before each use when names are numbered; starts at 0 with every run.
    std::uint32_t CaptureCounter = 0;

    // The file name (no folder) for a capture, at most kMaxCaptureNameBytes long: the label (or
    // the date) is cut at its end where the whole would not fit. Numbered names skip numbers of
    // which capturesFolder (where captures are stored) already holds a file, whatever that
    // file's extension, so the numbering goes on from the captures of earlier runs.
    QString BuildCaptureName(const QString& label, const QString& extension,
                             const NamingOptions& options, const QString& capturesFolder);

    // The full path in tempFolder (which ends with the separator) for a new capture file. The
    // name is BuildCaptureName's; when a file of that name is already there (another capture of
    // the same second still waiting, in this run or another) " (2)", " (3)", ... goes before the
    // extension. With neither the title nor the date in names: the label (without "/"), "__", a
    // temporary-style name "tmpXXXX.tmp" and the extension, chosen so that no file of that name
    // exists; no "tmpXXXX.tmp" file is made. The name, " (n)" included, never takes more than
    // kMaxCaptureNameBytes. The returned file is created empty (mode 0600) in
    // the same step that finds its name free, so two processes never get the same path; the
    // caller writes the picture over it, or removes it when it cannot. Throws std::runtime_error
    // when the file cannot be created (no such folder, no permission).
    QString MakeCapturePath(const QString& label, const QString& extension,
                            const NamingOptions& options, const QString& tempFolder,
                            const QString& capturesFolder);

private:
    const Clock& clock_;
};

// True when a file (or a link, even a dangling one) of that path exists.
bool PathTaken(const QString& path);

} // namespace vimbra
