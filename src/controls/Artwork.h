#pragma once
// The program's own pictures, drawn in code in one flat style: slate line work with a blue
// accent, hover looks on a light blue tile.
#include <QIcon>
#include <QPicture>
#include <QPixmap>

class QPainter;

namespace vimbra::artwork {

// The flat image buttons of the main window, one glyph each.
enum class Glyph {
    SelectFiles,        // ButtonSelectFiles: pick files to upload
    CaptureArea,        // ButtonCaptureArea: area capture
    SelectAeroWindow,   // ButtonSelectAeroWindow: pick a window among thumbnails
    SelectWindowHotKey, // ButtonSelectWindowHotKey: the active window on F11
    PasteFromClipboard, // ButtonPasteFromClipboard
    Settings,           // ButtonSettings
    OpenFolder,         // ButtonOpenFolder
    CopyImage,          // ButtonCopyImage
    About,              // ButtonAbout
};

enum class Look { Normal, Hover, Down, Disabled };

inline constexpr int kButtonSize = 50;

// A 50 x 50 button picture. Down is the hover tile drawn a shade darker.
QPixmap ButtonPicture(Glyph glyph, Look look);
// The same pictures as an icon: Normal, Active (hover), Selected (down) and Disabled modes, each
// drawn when first shown.
QIcon ButtonIcon(Glyph glyph);

// The 15 x 15 show/hide-logs toggle (MNImgButton1): Normal, Hover or Down.
QPixmap LogTogglePicture(Look look);

// The 62 x 31 button-like donation picture (Image2 of the main and the about window).
QPixmap DonatePicture();

// The 428 x 306 placeholder shown in the preview before any picture (the main window's Image1).
// Its top-left corner stays white for the caption label drawn over it. Kept as drawing steps
// rather than pixels: it is on screen until the first picture replaces it, and half a MiB of
// pixels for a few shapes is not worth keeping.
QPicture PreviewPlaceholder();

// The 253 x 169 background of the about window.
QPixmap AboutBackground();

// The program's emblem at one size (square), and the program and tray icon at 16 to 256 px.
QPixmap ProgramPicture(int size);
// The emblem drawn into the square (0, 0)-(64, 64) of any painter (a picture, a vector file).
void DrawProgramEmblem(QPainter& painter);
QIcon ProgramIcon();

} // namespace vimbra::artwork
