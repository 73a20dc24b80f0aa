#pragma once
// A raw video frame's pixels as a picture, and a window's picture without the transparent margin
// a compositor draws it on.
#include <QImage>
#include <QSize>

#include <cstdint>

namespace vimbra {

// The byte order of one pixel in memory ("x" is a byte that carries nothing).
enum class FramePixels { BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR, RGB, BGR };

// Copies `size` pixels laid out in rows of `stride` bytes. Frames with alpha are taken as
// premultiplied, as compositors draw them, and give Format_ARGB32_Premultiplied; the others
// Format_RGB32. A null image when the size or stride cannot hold the frame.
QImage FrameImage(const std::uint8_t* data, QSize size, int stride, FramePixels pixels);

// The part of the picture that holds any pixel that is not fully transparent; the picture as
// it is when it has no alpha channel, and a null image when every pixel is transparent.
QImage CropTransparentMargin(const QImage& image);

} // namespace vimbra
