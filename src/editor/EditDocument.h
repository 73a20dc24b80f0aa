#pragma once
// What the capture editor edits: the capture (never changed) and the marks over it, with undo
// and redo over every step. No widgets: tests drive it directly.
#include "editor/Mark.h"

#include <QImage>
#include <QVector>

#include <vector>

namespace vimbra::editor {

class EditDocument {
public:
    // The capture in its own device pixels; see-through parts are laid on white.
    explicit EditDocument(const QImage& capture);

    const QImage& capture() const { return capture_; }
    const QVector<Mark>& marks() const { return state_.marks; }
    // The part of the capture kept at Done; empty: all of it.
    QRect crop() const { return state_.crop; }
    // Whether anything was done that Done would hand on (a mark, a crop).
    bool changed() const { return !state_.marks.isEmpty() || !state_.crop.isEmpty(); }

    // Each of these is one step to undo, when it changes anything.
    int addMark(Mark mark); // the new mark's id; a number mark gets the next number
    void removeMark(int id);
    void changeMark(int id, const QColor& colour, int width);
    void setCrop(const QRect& crop);

    // A step made of many changes (a drag): between begin and end, replace() changes the marks
    // without a step of its own; end makes it one step when anything changed.
    void beginStep();
    void replace(const Mark& mark);
    void endStep();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void undo();
    void redo();

    const Mark* find(int id) const;
    // The topmost mark on the point (picture pixels), 0 for none.
    int markAt(QPointF point, qreal slack) const;
    // The number the next numbered marker gets: one more than the highest there.
    int nextNumber() const;

    int selected() const { return selected_; }
    void select(int id) { selected_ = find(id) != nullptr ? id : 0; }

    // The edited picture (MarkPainter's RenderEdited of the current state).
    QImage render() const;

private:
    struct State {
        QVector<Mark> marks;
        QRect crop;
        bool operator==(const State& o) const;
    };
    void push();

    QImage capture_;
    State state_;
    std::vector<State> undo_, redo_;
    State stepStart_;
    bool inStep_ = false;
    int nextId_ = 1;
    int selected_ = 0;
};

} // namespace vimbra::editor
