#pragma once
// Text and background colours of single controls, set through their palettes: a style sheet
// would give each of them a style-sheet style of its own for one colour.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vimbra {

inline void SetTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

inline void SetBackgroundColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace vimbra
