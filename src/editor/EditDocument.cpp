/*
 * Keeps the marks and the crop as one State and makes undo out of whole copies of it. Single
 * changes call push() just before they alter state_; a drag instead copies the state in
 * beginStep(), changes marks through replace() and is recorded by endStep(). Each newly recorded
 * step empties redo_. The selection is not part of the history.
 */
#include "editor/EditDocument.h"

#include "editor/MarkPainter.h"

#include <QPainter>

#include <algorithm>

namespace vimbra::editor {

namespace {

bool SameMark(const Mark& x, const Mark& y) {
    return x.id == y.id && x.kind == y.kind && x.colour == y.colour && x.width == y.width &&
           x.a == y.a && x.b == y.b && x.points == y.points && x.area == y.area &&
           x.text == y.text && x.number == y.number;
}

} // namespace

bool EditDocument::State::operator==(const State& o) const {
    return crop == o.crop && marks.size() == o.marks.size() &&
           std::equal(marks.begin(), marks.end(), o.marks.begin(), SameMark);
}

EditDocument::EditDocument(const QImage& capture) {
    // A fresh picture of the pixels alone: no text chunks, no scale, nothing else comes along.
    capture_ = QImage(capture.width(), capture.height(), QImage::Format_RGB32);
    capture_.fill(Qt::white);
    QImage source = capture;
    // With a ratio of 2 the picture would be drawn at half its size in capture_.
    source.setDevicePixelRatio(1);
    QPainter painter(&capture_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, source);
}

void EditDocument::push() {
    // Stores the state as it was, so it must run before the change and after the checks that find
    // nothing to do.
    undo_.push_back(state_);
    redo_.clear();
}

int EditDocument::addMark(Mark mark) {
    push();
    // undo() does not turn nextId_ back, so an id is not given out twice.
    mark.id = nextId_++;
    if (mark.kind == Tool::Number)
        mark.number = nextNumber();
    state_.marks.push_back(mark);
    return mark.id;
}

void EditDocument::removeMark(int id) {
    const auto it = std::find_if(state_.marks.begin(), state_.marks.end(),
                                 [id](const Mark& m) { return m.id == id; });
    if (it == state_.marks.end())
        return;
    push();
    state_.marks.erase(it);
    if (selected_ == id)
        selected_ = 0;
}

void EditDocument::changeMark(int id, const QColor& colour, int width) {
    const Mark* m = find(id);
    if (m == nullptr || (m->colour == colour && m->width == width))
        return;
    push();
    for (Mark& mark : state_.marks)
        if (mark.id == id) {
            mark.colour = colour;
            mark.width = width;
        }
}

void EditDocument::setCrop(const QRect& crop) {
    // Cut to the capture: in one of 100 by 80, a 30 by 30 crop at (90, 70) keeps 10 by 10. A crop
    // of the whole picture is stored as none, and one wholly outside is ignored.
    const QRect cut = crop.normalized() & capture_.rect();
    const QRect next = cut == capture_.rect() ? QRect() : cut;
    if (next == state_.crop || (!crop.isEmpty() && cut.isEmpty()))
        return;
    push();
    state_.crop = next;
}

void EditDocument::beginStep() {
    stepStart_ = state_;
    inStep_ = true;
}

void EditDocument::replace(const Mark& mark) {
    for (Mark& m : state_.marks)
        if (m.id == mark.id)
            m = mark;
}

void EditDocument::endStep() {
    if (!inStep_)
        return;
    inStep_ = false;
    if (state_ == stepStart_)
        return;
    // The state from before the drag is recorded, so one undo takes back the whole of it.
    undo_.push_back(stepStart_);
    redo_.clear();
}

void EditDocument::undo() {
    if (undo_.empty())
        return;
    redo_.push_back(state_);
    state_ = undo_.back();
    undo_.pop_back();
    // Selecting the same id again drops the selection if that mark is not in the restored state.
    select(selected_);
}

void EditDocument::redo() {
    if (redo_.empty())
        return;
    undo_.push_back(state_);
    state_ = redo_.back();
    redo_.pop_back();
    select(selected_);
}

const Mark* EditDocument::find(int id) const {
    for (const Mark& m : state_.marks)
        if (m.id == id)
            return &m;
    // A found pointer leads into the mark list and must not be used after the list changes.
    return nullptr;
}

int EditDocument::markAt(QPointF point, qreal slack) const {
    // Searched from the end, because later marks lie on top.
    for (auto it = state_.marks.rbegin(); it != state_.marks.rend(); ++it)
        if (it->hit(point, slack))
            return it->id;
    return 0;
}

int EditDocument::nextNumber() const {
    int highest = 0;
    for (const Mark& m : state_.marks)
        if (m.kind == Tool::Number)
            highest = std::max(highest, m.number);
    // Gaps are not filled: 1, 2 and 5 give 6, and once 5 is removed the next is 3.
    return highest + 1;
}

QImage EditDocument::render() const {
    return RenderEdited(capture_, state_.marks, state_.crop);
}

} // namespace vimbra::editor
