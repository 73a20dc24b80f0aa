#pragma once
// The rules of the area selection, without any window: a press starts the rectangle, moves
// stretch it, the release fixes it, Escape cancels. Coordinates are pixels of the screenshot
// (origin at its top-left corner); the mouse may be outside it while a button is held.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <string_view>

namespace vimbra {

class CropSelection {
public:
    enum class Outcome {
        Pending,   // the window stays open
        Chosen,    // crop() is the part of the screenshot to keep
        Cancelled, // Escape, a click without dragging, or nothing of the screenshot inside
    };

    explicit CropSelection(QSize picture);

    // Any button; only while waiting.
    void MouseDown(QPoint at);
    // Only while dragging; false otherwise (nothing to redraw).
    bool MouseMove(QPoint at);
    // Any button; only while dragging. Pending when no drag was under way.
    Outcome MouseUp(QPoint at);
    // Escape cancels in every state and ends the selection; other keys do nothing.
    Outcome KeyDown(int qtKey);

    // While dragging: the rectangle between the press point and the mouse (either direction),
    // the pixels under both included; not clipped to the screenshot. Empty otherwise, and while
    // the mouse is still on the pixel it was pressed on.
    QRect selection() const;
    // After the release: the selected part of the screenshot (the part inside it). Empty when
    // nothing was chosen.
    QRect crop() const { return crop_; }
    // "<width>x<height>" of the drag so far, signed (a drag left or up is negative). Empty
    // before the first move.
    std::string_view sizeText() const { return {sizeText_.data(), sizeLength_}; }

    // 1 waiting for a press, 2 dragging, 0 finished.
    std::int32_t SelectState = 1;
    // The press point; after the release the left and top edges of the selection.
    std::int32_t StartX = 0, StartY = 0;
    // The mouse while dragging, the release point; after the release the right and bottom
    // edges (inclusive: the pixel under the mouse at the release is part of the crop).
    std::int32_t EndX = 0, EndY = 0;

private:
    void formatSizeText(std::int32_t width, std::int32_t height);

    QRect picture_;
    QRect crop_;
    std::array<char, 32> sizeText_{};
    std::size_t sizeLength_ = 0;
};

} // namespace vimbra
