/*
 * Describes the tools and answers the geometric questions about a mark: how much of the picture it
 * covers, whether a point touches it, and how it moves. Which fields count depends on the kind: a
 * and b span the shapes and lines, a alone places text and numbers, points holds strokes, and area
 * holds pixelated and blurred parts. bounds() and hit() work out sizes from the same width, so a
 * changed size has to be changed in both.
 */
#include "editor/Mark.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace vimbra::editor {

// The key serves as button label, object name and shortcut, so it must be a unique capital letter.
// Select stays first because InfoOf() falls back to it.
const QVector<ToolInfo>& Tools() {
    static const QVector<ToolInfo> tools{
        {Tool::Select, 'V', "Select and move"},
        {Tool::Rectangle, 'R', "Rectangle"},
        {Tool::Ellipse, 'E', "Ellipse"},
        {Tool::Arrow, 'A', "Arrow"},
        {Tool::Line, 'L', "Line"},
        {Tool::Pen, 'P', "Pen"},
        {Tool::Highlighter, 'H', "Highlighter"},
        {Tool::Text, 'T', "Text"},
        {Tool::Number, 'N', "Numbered marker"},
        {Tool::Pixelate, 'X', "Pixelate (hides for real)"},
        {Tool::Blur, 'B', "Blur (for looks: does not hide)"},
        {Tool::Crop, 'C', "Crop"},
    };
    return tools;
}

const ToolInfo& InfoOf(Tool tool) {
    for (const ToolInfo& t : Tools())
        if (t.tool == tool)
            return t;
    return Tools().front();
}

int TextPixelSize(int width) {
    return 10 + 3 * width;
}

int NumberDiameter(int width) {
    return 16 + 4 * width;
}

namespace {

// Distance from p to the segment a-b.
qreal SegmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const qreal len2 = QPointF::dotProduct(d, d);
    // t is the place along the segment, held to 0 .. 1 so that points past an end measure to that
    // end. A segment of no length gives t = 0, the distance to a.
    qreal t = len2 > 0 ? QPointF::dotProduct(p - a, d) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d;
    return QLineF(p, q).length();
}

QRectF TextRect(const Mark& m) {
    QFont font;
    font.setPixelSize(TextPixelSize(m.width));
    const QFontMetrics metrics(font);
    // Empty text is measured as one space, which gives the caret a box to stand in.
    const QString shown = m.text.isEmpty() ? QStringLiteral(" ") : m.text;
    return QRectF(m.a, QSizeF(metrics.horizontalAdvance(shown) + 2, metrics.height()));
}

QRectF LineBounds(const Mark& m) {
    return QRectF(m.a, m.b).normalized();
}

} // namespace

QRect Mark::bounds() const {
    // Half the pen, the arrow's head and a pixel of smoothing on every side.
    const qreal pad = width / 2.0 + 2;
    QRectF r;
    switch (kind) {
    case Tool::Rectangle:
    case Tool::Ellipse:
    case Tool::Line:
        r = LineBounds(*this).adjusted(-pad, -pad, pad, pad);
        break;
    case Tool::Arrow: {
        const qreal head = 3 * width + 8;
        r = LineBounds(*this).adjusted(-head, -head, head, head);
        break;
    }
    case Tool::Pen:
    case Tool::Highlighter: {
        if (points.isEmpty())
            return {};
        qreal x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
        for (const QPointF& p : points) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        // A highlighter stroke is four times the width but at least 12: width 4 gives 16 / 2 + 2 =
        // 10 on each side, width 2 gives 8.
        const qreal w = kind == Tool::Highlighter ? std::max(12, width * 4) / 2.0 + 2 : pad;
        r = QRectF(QPointF(x0, y0), QPointF(x1, y1)).adjusted(-w, -w, w, w);
        break;
    }
    case Tool::Text:
        r = TextRect(*this).adjusted(-1, -1, 1, 1);
        break;
    case Tool::Number: {
        const qreal radius = NumberDiameter(width) / 2.0 + 2;
        r = QRectF(a - QPointF(radius, radius), a + QPointF(radius, radius));
        break;
    }
    case Tool::Pixelate:
    case Tool::Blur:
        return area;
    case Tool::Select:
    case Tool::Crop:
        return {};
    }
    // Rounds outwards. The canvas skips marks whose bounds miss the exposed part, so bounds that
    // are too small would leave pieces undrawn.
    return r.toAlignedRect();
}

bool Mark::hit(QPointF p, qreal slack) const {
    const qreal near = width / 2.0 + slack;
    switch (kind) {
    case Tool::Rectangle: {
        const QRectF r = LineBounds(*this);
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        for (int i = 0; i < 4; ++i)
            if (SegmentDistance(p, corners[i], corners[(i + 1) % 4]) <= near)
                return true;
        return false;
    }
    case Tool::Ellipse: {
        const QRectF r = LineBounds(*this);
        const qreal rx = r.width() / 2, ry = r.height() / 2;
        // A nearly flat ellipse would divide by almost zero below, so its padded box is tested
        // instead.
        if (rx < 1 || ry < 1)
            return r.adjusted(-near, -near, near, near).contains(p);
        const QPointF c = r.center();
        const qreal nx = (p.x() - c.x()) / rx, ny = (p.y() - c.y()) / ry;
        const qreal d = std::sqrt(nx * nx + ny * ny);
        // Approximates the distance to the outline: with radii 20 and 10, a point 22 to the right
        // of the centre has d = 1.1 and counts as 0.1 * 10 = 1 away.
        return std::abs(d - 1) * std::min(rx, ry) <= near;
    }
    case Tool::Arrow:
    case Tool::Line:
        return SegmentDistance(p, a, b) <= near + (kind == Tool::Arrow ? width : 0);
    case Tool::Pen:
    case Tool::Highlighter: {
        const qreal w = kind == Tool::Highlighter ? std::max(12, width * 4) / 2.0 + slack : near;
        // The last point is paired with itself, so a stroke of a single point can be hit too.
        for (int i = 0; i < points.size(); ++i)
            if (SegmentDistance(p, points[i], points[std::min(i + 1, int(points.size()) - 1)]) <= w)
                return true;
        return false;
    }
    case Tool::Text:
    case Tool::Number:
    case Tool::Pixelate:
    case Tool::Blur:
        return QRectF(bounds()).adjusted(-slack, -slack, slack, slack).contains(p);
    case Tool::Select:
    case Tool::Crop:
        break;
    }
    return false;
}

// Moves the fields of every kind. area moves by whole pixels: a shift of 0.4 leaves it in place
// while a and b move, so many small shifts do not add up to one large one.
void Mark::translate(QPointF by) {
    a += by;
    b += by;
    for (QPointF& p : points)
        p += by;
    area.translate(by.toPoint());
}

} // namespace vimbra::editor
