#include "editor/MarkPainter.h"

#include "editor/Pixelate.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vimbra::editor {

namespace {

QPen StrokePen(const Mark& m, qreal width) {
    QPen pen(m.colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

QPainterPath Polyline(const QVector<QPointF>& points) {
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.front());
    for (const QPointF& p : points)
        path.lineTo(p);
    if (points.size() == 1)
        path.lineTo(points.front() + QPointF(0.01, 0));
    return path;
}

void PaintArrow(QPainter& painter, const Mark& m) {
    const QLineF line(m.a, m.b);
    const qreal head = std::min<qreal>(3 * m.width + 8, std::max<qreal>(line.length(), 1));
    if (line.length() < 0.5) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m.colour);
        painter.drawEllipse(m.a, m.width / 2.0, m.width / 2.0);
        return;
    }
    const QPointF unit = (m.b - m.a) / line.length();
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = m.b - unit * head;
    QPen pen = StrokePen(m, m.width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(m.a, base + unit * 1.0);
    const QPolygonF triangle{m.b, base + normal * (head / 2), base - normal * (head / 2)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(m.colour);
    painter.drawPolygon(triangle);
}

void PaintNumber(QPainter& painter, const Mark& m) {
    const qreal d = NumberDiameter(m.width);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m.colour);
    painter.drawEllipse(m.a, d / 2, d / 2);
    QFont font;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(d * 0.6));
    painter.setFont(font);
    // White on dark colours, black on light ones.
    painter.setPen(qGray(m.colour.rgb()) < 150 ? Qt::white : Qt::black);
    painter.drawText(QRectF(m.a - QPointF(d / 2, d / 2), QSizeF(d, d)), Qt::AlignCenter,
                     QString::number(m.number));
}

} // namespace

void PaintMark(QPainter& painter, const Mark& m) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, m.kind != Tool::Rectangle);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    switch (m.kind) {
    case Tool::Rectangle:
        painter.setPen(StrokePen(m, m.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(m.a, m.b).normalized());
        break;
    case Tool::Ellipse:
        painter.setPen(StrokePen(m, m.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(m.a, m.b).normalized());
        break;
    case Tool::Line: {
        QPen pen = StrokePen(m, m.width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(m.a, m.b);
        break;
    }
    case Tool::Arrow:
        PaintArrow(painter, m);
        break;
    case Tool::Pen: {
        QPen pen = StrokePen(m, m.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Polyline(m.points));
        break;
    }
    case Tool::Highlighter: {
        // Like a marker on paper: the colour multiplies what is under it, so text stays readable.
        QPen pen = StrokePen(m, std::max(12, m.width * 4));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawPath(Polyline(m.points));
        break;
    }
    case Tool::Text: {
        QFont font;
        font.setPixelSize(TextPixelSize(m.width));
        painter.setFont(font);
        painter.setPen(m.colour);
        painter.drawText(QRectF(m.a, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop, m.text);
        break;
    }
    case Tool::Number:
        PaintNumber(painter, m);
        break;
    case Tool::Pixelate:
    case Tool::Blur:
    case Tool::Select:
    case Tool::Crop:
        break;
    }
    painter.restore();
}

QImage RenderEdited(const QImage& capture, const QVector<Mark>& marks, const QRect& crop) {
    QImage out = capture.copy();
    int i = 0;
    while (i < marks.size()) {
        if (marks[i].isArea()) {
            if (marks[i].kind == Tool::Pixelate)
                PixelateArea(capture, out, marks[i].area);
            else
                BlurArea(capture, out, marks[i].area);
            ++i;
            continue;
        }
        // The drawn marks up to the next area mark, with one painter.
        QPainter painter(&out);
        for (; i < marks.size() && !marks[i].isArea(); ++i)
            PaintMark(painter, marks[i]);
    }
    const QRect cut = crop & capture.rect();
    if (!crop.isEmpty() && !cut.isEmpty() && cut != capture.rect())
        out = out.copy(cut);
    return out;
}

} // namespace vimbra::editor
