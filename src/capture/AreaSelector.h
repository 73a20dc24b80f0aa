#pragma once
#include <QImage>
#include <QRect>

class QWidget;

namespace vimbra {

// Lets the user drag a rectangle over a frozen screenshot, modally. The screenshot covers
// captureRect (screen coordinates). Returns the chosen part of the unaltered screenshot, or a
// null image when the user cancelled or chose nothing.
class AreaSelector {
public:
    virtual ~AreaSelector() = default;
    virtual QImage selectArea(const QImage& screenshot, const QRect& captureRect,
                              bool primaryMonitorOnly, QWidget* owner) = 0;
};

} // namespace vimbra
