#pragma once
// Drawing marks: on the editor's screen and, at Done, into the picture itself.
#include "editor/Mark.h"

#include <QImage>
#include <QVector>

class QPainter;

namespace vimbra::editor {

// Draws a drawn mark (not pixelate or blur, which are made of the capture's pixels) with the
// painter's coordinates in picture pixels.
void PaintMark(QPainter& painter, const Mark& mark);

// The edited picture: the capture with every mark drawn into it in order (pixelate and blur
// from the capture's own pixels), then cut to `crop` when it is not empty. One plain picture:
// nothing of what a mark covered is kept beside it.
QImage RenderEdited(const QImage& capture, const QVector<Mark>& marks, const QRect& crop);

} // namespace vimbra::editor
