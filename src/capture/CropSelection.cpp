#include "capture/CropSelection.h"

#include <Qt>

#include <algorithm>
#include <charconv>
#include <utility>

namespace vimbra {
namespace {

// The pixels from one corner to the other, both corners included, in any order: a drag to the
// screen's last column and row takes them. Press and release on one pixel is a click, not an
// area.
QRect Spanned(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (x0 == x1 && y0 == y1)
        return {};
    return QRect(QPoint(std::min(x0, x1), std::min(y0, y1)),
                 QPoint(std::max(x0, x1), std::max(y0, y1)));
}

} // namespace

CropSelection::CropSelection(QSize picture) : picture_(QPoint(0, 0), picture) {}

void CropSelection::MouseDown(QPoint at) {
    if (SelectState != 1)
        return;
    StartX = EndX = at.x();
    StartY = EndY = at.y();
    SelectState = 2;
}

bool CropSelection::MouseMove(QPoint at) {
    if (SelectState != 2)
        return false;
    formatSizeText(at.x() - StartX, at.y() - StartY);
    EndX = at.x();
    EndY = at.y();
    return true;
}

CropSelection::Outcome CropSelection::MouseUp(QPoint at) {
    if (SelectState != 2)
        return Outcome::Pending;
    EndX = at.x();
    EndY = at.y();
    SelectState = 0;
    if (EndX < StartX)
        std::swap(StartX, EndX);
    if (EndY < StartY)
        std::swap(StartY, EndY);
    // A click without dragging chooses nothing; a release beyond the edge keeps what lies
    // inside the screenshot.
    crop_ = Spanned(StartX, StartY, EndX, EndY) & picture_;
    return crop_.isEmpty() ? Outcome::Cancelled : Outcome::Chosen;
}

CropSelection::Outcome CropSelection::KeyDown(int qtKey) {
    if (qtKey != Qt::Key_Escape)
        return Outcome::Pending;
    // Finished: a button released after Escape must not choose anything.
    SelectState = 0;
    crop_ = QRect();
    return Outcome::Cancelled;
}

QRect CropSelection::selection() const {
    if (SelectState != 2)
        return {};
    return Spanned(StartX, StartY, EndX, EndY);
}

void CropSelection::formatSizeText(std::int32_t width, std::int32_t height) {
    char* const first = sizeText_.data();
    char* const last = first + sizeText_.size();
    // Two 32-bit numbers and the letter take at most 23 characters: no conversion can fail.
    char* const afterWidth = std::to_chars(first, last, width).ptr;
    *afterWidth = 'x';
    char* const end = std::to_chars(afterWidth + 1, last, height).ptr;
    sizeLength_ = static_cast<std::size_t>(end - first);
}

} // namespace vimbra
