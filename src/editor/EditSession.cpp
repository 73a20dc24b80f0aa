/*
 * Turns pointer and key input into changes of the document. A drag runs press(), move(),
 * release(): a new mark grows in pending_ and a crop in pendingCrop_, and both reach the document
 * only at release, while a selected mark is moved in the document itself, inside one undo step.
 * Text also waits in pending_, but without dragging_, until finishText() or dropText(). Most calls
 * return the picture area to repaint, covering both the old and the new look.
 */
#include "editor/EditSession.h"

#include <algorithm>
#include <cmath>

namespace vimbra::editor {

namespace {

// The middle of the pixel under a point: lines of odd width then cover whole pixels.
QPointF PixelMiddle(QPointF p) {
    // Rounds down first, so 3.7 becomes 3.5 and -0.2 becomes -0.5.
    return {std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5};
}

QRect Bounds(const std::optional<Mark>& m) {
    return m ? m->bounds() : QRect();
}

// How near (pixels) a press must be to select a mark.
constexpr qreal kSlack = 4;

} // namespace

EditSession::EditSession(EditDocument& document) : document_(document) {}

QRect EditSession::PixelArea(QPointF from, QPointF to) {
    const int x0 = static_cast<int>(std::floor(std::min(from.x(), to.x())));
    const int y0 = static_cast<int>(std::floor(std::min(from.y(), to.y())));
    const int x1 = static_cast<int>(std::floor(std::max(from.x(), to.x())));
    const int y1 = static_cast<int>(std::floor(std::max(from.y(), to.y())));
    // The far pixel is left out: from (2.3, 5.9) to (6.8, 9.1) gives 4 by 4 at (2, 5). Points in
    // the same row or column give an empty area, in whichever direction the drag went.
    return QRect(QPoint(x0, y0), QSize(x1 - x0, y1 - y0));
}

void EditSession::setTool(Tool tool) {
    // Text still being typed becomes a mark before the tool changes under it.
    finishText();
    tool_ = tool;
    if (tool != Tool::Select)
        document_.select(0);
}

void EditSession::setColour(const QColor& colour) {
    colour_ = colour;
    // A selected mark takes the new colour as an undo step of its own; changeMark() records
    // nothing if the colour is the same.
    if (document_.selected() != 0)
        document_.changeMark(document_.selected(), colour_,
                             document_.find(document_.selected())->width);
    if (pending_)
        pending_->colour = colour;
}

void EditSession::setWidth(int width) {
    width_ = std::clamp(width, kMinWidth, kMaxWidth);
    if (document_.selected() != 0)
        document_.changeMark(document_.selected(), document_.find(document_.selected())->colour,
                             width_);
    if (pending_)
        pending_->width = width_;
}

QRect EditSession::press(QPointF at) {
    // A press elsewhere completes the text, and its area has to be repainted whatever the press
    // does next.
    QRect dirty = finishText();
    pressAt_ = at;
    switch (tool_) {
    case Tool::Select: {
        const int id = document_.markAt(at, kSlack);
        // Taken before the selection changes, since the mark losing it must be repainted too.
        dirty |= document_.find(document_.selected())
                     ? document_.find(document_.selected())->bounds()
                     : QRect();
        document_.select(id);
        if (id == 0)
            return dirty;
        // A copy of the mark as it was at the press; drawArea() works out each position from it.
        moving_ = *document_.find(id);
        // The session takes over the mark's look, so the next new mark is drawn with it.
        colour_ = moving_->colour;
        width_ = moving_->width;
        document_.beginStep();
        dragging_ = true;
        return dirty | moving_->bounds();
    }
    case Tool::Number: {
        Mark m;
        m.kind = Tool::Number;
        m.colour = colour_;
        m.width = width_;
        m.a = PixelMiddle(at);
        // A number is complete at the press, so no drag starts.
        const int id = document_.addMark(m);
        return dirty | document_.find(id)->bounds();
    }
    case Tool::Text: {
        Mark m;
        m.kind = Tool::Text;
        m.colour = colour_;
        m.width = width_;
        m.a = QPointF(std::floor(at.x()), std::floor(at.y()));
        pending_ = m;
        return dirty | m.bounds();
    }
    case Tool::Crop:
        pendingCrop_ = PixelArea(at, at);
        dragging_ = true;
        return dirty;
    default:
        break;
    }
    Mark m;
    m.kind = tool_;
    m.colour = colour_;
    m.width = width_;
    // Both ends start on the same point, which is how release() recognises a click without a drag.
    m.a = m.b = PixelMiddle(at);
    if (tool_ == Tool::Pen || tool_ == Tool::Highlighter)
        m.points = {m.a};
    if (m.isArea())
        m.area = PixelArea(at, at);
    pending_ = m;
    dragging_ = true;
    return dirty | m.bounds();
}

QRect EditSession::drawArea(QPointF at) {
    if (tool_ == Tool::Select && moving_) {
        Mark moved = *moving_;
        const QPointF delta = at - pressAt_;
        // Whole pixels only, to keep the mark on the pixel grid: (3.4, -1.6) moves it by (3, -2).
        // Counting from the press, not from the last move, keeps rounding errors from adding up.
        moved.translate(QPointF(std::round(delta.x()), std::round(delta.y())));
        // Must be read before replace() overwrites the mark, or its old place would not be
        // repainted.
        const QRect before = document_.find(moved.id)->bounds();
        document_.replace(moved);
        return before | moved.bounds();
    }
    if (tool_ == Tool::Crop && pendingCrop_) {
        const QRect before = *pendingCrop_;
        pendingCrop_ = PixelArea(pressAt_, at);
        // The shade outside the crop changes everywhere.
        return before.isEmpty() ? document_.capture().rect() : document_.capture().rect();
    }
    if (!pending_)
        return {};
    const QRect before = pending_->bounds();
    Mark& m = *pending_;
    if (m.kind == Tool::Pen || m.kind == Tool::Highlighter) {
        const QPointF p = PixelMiddle(at);
        // Moves within one pixel add no further point.
        if (m.points.isEmpty() || m.points.back() != p)
            m.points.push_back(p);
    } else if (m.isArea()) {
        m.area = PixelArea(pressAt_, at);
    } else {
        m.b = PixelMiddle(at);
    }
    return before | m.bounds();
}

QRect EditSession::move(QPointF at) {
    if (!dragging_)
        return {};
    return drawArea(at);
}

QRect EditSession::release(QPointF at) {
    if (!dragging_)
        return {};
    // The release point counts as a last move, so a drag without any move() between still reaches
    // its end.
    QRect dirty = drawArea(at);
    dragging_ = false;
    if (tool_ == Tool::Select) {
        moving_.reset();
        // A press that moved nothing leaves the state equal, and endStep() then records no step.
        document_.endStep();
        return dirty;
    }
    if (tool_ == Tool::Crop) {
        const QRect crop = *pendingCrop_;
        pendingCrop_.reset();
        // A click with the crop tool keeps the crop there was.
        if (!crop.isEmpty())
            document_.setCrop(crop);
        return document_.capture().rect();
    }
    Mark m = *pending_;
    pending_.reset();
    // A click without a drag draws nothing with the tools that need two points.
    const bool empty = m.isArea()                                             ? m.area.isEmpty()
                       : (m.kind == Tool::Pen || m.kind == Tool::Highlighter) ? false
                                                                              : m.a == m.b;
    // A pen or highlighter click stays as a mark of one point, while a rectangle without width or
    // height is dropped.
    if (!empty)
        document_.addMark(m);
    return dirty;
}

QRect EditSession::type(const QString& text) {
    if (!typing())
        return {};
    const QRect before = pending_->bounds();
    pending_->text += text;
    return before | pending_->bounds();
}

QRect EditSession::backspace() {
    if (!typing() || pending_->text.isEmpty())
        return {};
    const QRect before = pending_->bounds();
    pending_->text.chop(1);
    return before | pending_->bounds();
}

QRect EditSession::finishText() {
    if (!typing())
        return {};
    const Mark m = *pending_;
    pending_.reset();
    // Empty text leaves neither a mark nor an undo step.
    if (!m.text.isEmpty())
        document_.addMark(m);
    // Returned for empty text as well, because its pending look has to disappear.
    return m.bounds();
}

QRect EditSession::dropText() {
    if (!typing())
        return {};
    const QRect dirty = Bounds(pending_);
    pending_.reset();
    return dirty;
}

QRect EditSession::deleteSelected() {
    const Mark* m = document_.find(document_.selected());
    if (m == nullptr)
        return {};
    // Read first: the pointer leads into the list that removeMark() changes.
    const QRect dirty = m->bounds();
    document_.removeMark(m->id);
    return dirty;
}

} // namespace vimbra::editor
