#pragma once
#include "platform/TempFiles.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vimbra {

class Paths;

// The resizing and quality settings, as the settings window's controls hold them.
enum class ResizeWidth { Original, Max800, Max1200, Max1600 }; // SizeOriginal, Size800, ...
enum class ResizeQuality { Png, Jpeg100, Jpeg85 };             // QPNG, QJpeg100, QJpeg85

struct ResizeSettings {
    ResizeWidth width = ResizeWidth::Original;
    bool sizeResizeIf = false;                    // SizeResizeIf
    QString sizeResizeKB = QStringLiteral("500"); // SizeResizeKB, KB as typed
    ResizeQuality quality = ResizeQuality::Png;
    bool qLower = true;                    // QLower
    QString qSize = QStringLiteral("500"); // QSize, KB as typed
};

// What ProcessResize does to the caller's window.
class ResizeFeedback {
public:
    virtual ~ResizeFeedback() = default;
    // The status line (Label1).
    virtual void setStatus(const QString& text) = 0;
    // A modal message box (ShowMessage).
    virtual void showMessage(const QString& text) = 0;
    // Lets the window handle its pending events once, so the status text is painted.
    virtual void processPendingEvents() = 0;
};

// Prepares pictures for upload: decides from the settings whether a file can go out unchanged,
// else decodes it, shrinks it to the maximum width and writes a PNG or JPEG into the program's
// private temporary folder, falling back to JPEG 85 when the file is too large.
//
// Errors. What the user is told by message box (an unsupported extension, a JPEG that cannot be
// decoded, an encoder that refuses the picture) gives an empty result. Everything else is thrown
// to the caller as vimbra::ImageError (imaging/ImageError.h, a std::runtime_error whose what() is
// UTF-8 and names the file): a missing, locked or unreadable source, a BMP or PNG that cannot be
// decoded, a prepared file that cannot be written, no temporary folder (or no preparation folder
// in it), and a threshold edit that does not hold a whole number. The source is never deleted
// when an error is thrown.
class PictureResizer {
public:
    // settings is asked at every call; paths gives the temporary folder.
    PictureResizer(std::function<ResizeSettings()> settings, const Paths& paths,
                   ResizeFeedback& feedback);

    // The path of the file to upload: fileName itself when it goes out unchanged, the prepared
    // file when it was re-encoded, empty when the user was told of a failure. The prepared file
    // lies in a new preparation folder of the temporary folder (see TempFiles.h) under the name
    // PreparedBaseName gives plus ".png" or ".jpg", so no two preparations share a file; remove
    // it with RemoveTempFile. deleteSource: remove the source after a successful re-encoding
    // (with its preparation folder when it was a prepared file). force: skip the size
    // thresholds (captures).
    QString ProcessResize(const QString& fileName, bool deleteSource, bool force);

private:
    std::function<ResizeSettings()> settings_;
    const Paths& paths_;
    ResizeFeedback& feedback_;
};

// A threshold edit's text as bytes (KB x 1024). Throws ImageError when the text is not a decimal
// whole number. Values up to 2,097,151 KB give the exact product; larger ones are not wrapped.
std::int64_t ThresholdBytes(const QString& text, const QString& control);

// The prepared file's base name: the file name without its folder, with the first ".bmp", then
// the first ".jpg", then the first ".png" removed (case-sensitive).
QString PreparedBaseName(const QString& fileName);

// The lower-cased extension from the last dot of the file name ("" when there is none).
QString LowerExtension(const QString& fileName);

} // namespace vimbra
