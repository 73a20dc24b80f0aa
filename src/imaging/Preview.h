#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace vimbra {

// What LoadPic shows in the preview box (Image1).
struct PreviewPicture {
    enum class Kind {
        None,   // another extension: keep the previous picture
        Scaled, // a JPEG, PNG or BMP: `shown` is scaled to the box with SmoothFit, and
                // `clipboard` is the whole picture for LastPictureClip (enable ButtonCopyImage)
        Gif     // a GIF: `shown` at its own size from the top-left corner; clipboard untouched
    };
    Kind kind = Kind::None;
    QImage shown;
    QImage clipboard;
};

// Loads a picture for the preview box of the given size (428 x 306 as laid out), by the
// lower-cased extension of the file name. JPEG, PNG and BMP pictures are shown as the prepared
// file would show them: upright after a JPEG's EXIF orientation, transparency on white. Throws
// ImageError naming the file when the picture cannot be loaded.
PreviewPicture LoadPic(const QString& fileName, QSize box);

} // namespace vimbra
