#pragma once
// The editor's tools at work on a document: the chosen tool, colour and width, and what a
// press, a drag and a release of the pointer do, in picture pixels. No widgets: the canvas
// forwards its pointer and keys here and repaints what comes back.
#include "editor/EditDocument.h"

#include <QColor>
#include <QRect>

#include <optional>

namespace vimbra::editor {

inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 32;

class EditSession {
public:
    explicit EditSession(EditDocument& document);

    EditDocument& document() { return document_; }
    const EditDocument& document() const { return document_; }

    Tool tool() const { return tool_; }
    void setTool(Tool tool);
    QColor colour() const { return colour_; }
    // Also the selected mark's colour (one step).
    void setColour(const QColor& colour);
    int width() const { return width_; }
    // Clamped to 1 .. 32; also the selected mark's width (one step).
    void setWidth(int width);

    // The pointer, in picture pixels (a pixel's area is x .. x + 1). Each gives the part of the
    // picture to draw again.
    QRect press(QPointF at);
    QRect move(QPointF at);
    QRect release(QPointF at);
    bool dragging() const { return dragging_; }

    // The mark being drawn or the text being typed, shown but not in the document yet.
    const Mark* pending() const { return pending_ ? &*pending_ : nullptr; }
    // The crop being dragged.
    std::optional<QRect> pendingCrop() const { return pendingCrop_; }

    // Text being typed (after a press with the text tool).
    bool typing() const { return pending_ && pending_->kind == Tool::Text && !dragging_; }
    QRect type(const QString& text);
    QRect backspace();
    // Enter, another tool, a press elsewhere: the text becomes a mark (nothing when empty).
    QRect finishText();
    // Escape while typing: the text goes.
    QRect dropText();

    QRect deleteSelected();

private:
    QRect drawArea(QPointF at);
    static QRect PixelArea(QPointF from, QPointF to);

    EditDocument& document_;
    Tool tool_ = Tool::Rectangle;
    QColor colour_{0xe5, 0x1c, 0x23};
    int width_ = 4;
    bool dragging_ = false;
    QPointF pressAt_;
    std::optional<Mark> pending_;
    std::optional<QRect> pendingCrop_;
    std::optional<Mark> moving_; // the selected mark as it was when the move began
};

} // namespace vimbra::editor
