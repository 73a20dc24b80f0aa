#pragma once
// One mark of the capture editor, in the capture's own pixels. A mark stays an object (it can be
// selected, moved, changed and deleted) until the editor is done; only then is it drawn into the
// picture.
#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

namespace vimbra::editor {

enum class Tool {
    Select,      // V: select and move
    Rectangle,   // R
    Ellipse,     // E
    Arrow,       // A
    Line,        // L
    Pen,         // P
    Highlighter, // H
    Text,        // T
    Number,      // N: numbered marker
    Pixelate,    // X
    Blur,        // B
    Crop,        // C
};

// The tools in the order the tool bar shows them, with their key and name.
struct ToolInfo {
    Tool tool;
    char key;
    const char* name;
};
const QVector<ToolInfo>& Tools();
const ToolInfo& InfoOf(Tool tool);

struct Mark {
    int id = 0;
    Tool kind = Tool::Rectangle;
    QColor colour;
    int width = 4; // line width in pixels; the size of text and numbers follows it
    // Rectangle, ellipse, line, arrow: from a to b (points, the line's middle). Text and number:
    // a is the anchor (text: top left; number: the circle's centre).
    QPointF a, b;
    QVector<QPointF> points; // pen and highlighter
    QRect area;              // pixelate and blur: the pixels covered (right and bottom exclusive)
    QString text;            // text
    int number = 0;          // numbered marker

    bool isArea() const { return kind == Tool::Pixelate || kind == Tool::Blur; }
    // The pixels the mark can touch when drawn (line width and smoothing included).
    QRect bounds() const;
    // Whether a point (picture pixels) is on the mark, within `slack` pixels.
    bool hit(QPointF p, qreal slack) const;
    void translate(QPointF by);
};

// The size of the font of text marks and the circle of number marks, by line width.
int TextPixelSize(int width);
int NumberDiameter(int width);

} // namespace vimbra::editor
