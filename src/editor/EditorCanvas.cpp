/*
 * Paints the capture and its marks at a zoom, and hands the pointer to the session in picture
 * pixels. rescale() keeps a ready-scaled copy of the capture; paintEvent() copies the exposed part
 * of it, then draws marks, crop shade and selection frame on top in picture coordinates. A pointer
 * event goes through pictureAt() to the session, and the area that comes back goes through
 * toView() to update(). Both conversions depend on zoom and screen ratio, so a change of either
 * has to pass through rescale().
 */
#include "editor/EditorCanvas.h"

#include "editor/EditSession.h"
#include "editor/MarkPainter.h"
#include "editor/Pixelate.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace vimbra::editor {

EditorCanvas::EditorCanvas(EditSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    rescale();
}

qreal EditorCanvas::ratio() const {
    return devicePixelRatioF();
}

void EditorCanvas::setZoom(qreal devicePixelsPerPixel) {
    zoom_ = std::clamp(devicePixelsPerPixel, 0.02, 16.0);
    rescale();
}

void EditorCanvas::showEvent(QShowEvent* event) {
    // The scale of the screen the window went to is known now.
    if (shown_.devicePixelRatio() != ratio())
        rescale();
    QWidget::showEvent(event);
}

void EditorCanvas::rescale() {
    const QImage& capture = session_.document().capture();
    const QSize device(static_cast<int>(std::ceil(capture.width() * zoom_)),
                       static_cast<int>(std::ceil(capture.height() * zoom_)));
    // Made once per zoom: a pointer move then only copies what it uncovers.
    if (zoom_ == 1)
        shown_ = capture;
    else
        shown_ = capture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // QImage shares its data until it is written to: at zoom 1 this detaches shown_, and the
    // document's capture keeps its own ratio.
    shown_.setDevicePixelRatio(ratio());
    setFixedSize(static_cast<int>(std::ceil(device.width() / ratio())),
                 static_cast<int>(std::ceil(device.height() / ratio())));
    update();
}

QPointF EditorCanvas::pictureAt(QPointF point) const {
    return point * ratio() / zoom_;
}

QRect EditorCanvas::toView(const QRect& pixels) const {
    if (pixels.isEmpty())
        return {};
    const qreal f = zoom_ / ratio();
    // Rounded outwards with a point to spare on every side: at zoom 1 and ratio 2, pixels 3 to 6
    // cover points 1.5 to 3, and points 0 to 4 are repainted.
    return QRectF(pixels.x() * f, pixels.y() * f, pixels.width() * f, pixels.height() * f)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void EditorCanvas::redraw(const QRect& pixels) {
    if (!pixels.isEmpty())
        update(toView(pixels));
}

const QImage& EditorCanvas::tile(const Mark& mark) {
    // Id 0 is the pending mark, which has a slot of its own. Other looks are cached by id and made
    // again when area or kind changes. The returned reference may point into the hash, so use it
    // before the next call.
    Tile& t = mark.id == 0 ? pendingTile_ : tiles_[mark.id];
    if (t.image.isNull() || t.area != mark.area || t.kind != mark.kind) {
        const QImage& capture = session_.document().capture();
        t.area = mark.area;
        t.kind = mark.kind;
        t.image = mark.kind == Tool::Pixelate ? PixelatedTile(capture, mark.area)
                                              : BlurredTile(capture, mark.area);
    }
    return t.image;
}

void EditorCanvas::paintPendingBlocks(QPainter& painter, const QRect& area) {
    // While the area is dragged its blocks change at every move: they are measured from a
    // sample of the pixels and filled as rectangles. The mark itself is made exactly.
    constexpr int kExactPixels = 200000;
    const int stride = area.width() * area.height() > kExactPixels ? 3 : 1;
    const PixelBlocks b = MeasureBlocks(session_.document().capture(), area, stride);
    const int nc = static_cast<int>(b.xs.size()) - 1;
    // xs and ys hold block edges, one more than there are blocks, and colours runs row by row:
    // with 4 edges in xs, row 2, column 1 is colour 2 * 3 + 1 = 7. The - 1 is needed because a
    // QRect made from two points includes the second.
    for (int r = 0; r + 1 < b.ys.size(); ++r)
        for (int c = 0; c < nc; ++c)
            painter.fillRect(
                QRect(QPoint(b.xs[c], b.ys[r]), QPoint(b.xs[c + 1] - 1, b.ys[r + 1] - 1)),
                QColor::fromRgb(b.colours[static_cast<qsizetype>(r) * nc + c]));
}

void EditorCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    // The target is in points but the source is in device pixels: at ratio 2 an exposed 50 x 50
    // reads 100 x 100 of shown_.
    painter.drawImage(
        exposed.topLeft(), shown_,
        QRectF(QPointF(exposed.topLeft()) * ratio(), QSizeF(exposed.size()) * ratio()));
    painter.setClipRect(exposed);
    // From here on in picture pixels.
    const qreal f = zoom_ / ratio();
    painter.scale(f, f);
    const QRectF seen(exposed.x() / f, exposed.y() / f, exposed.width() / f, exposed.height() / f);
    const EditDocument& doc = session_.document();
    // Marks are drawn in document order, later ones on top. Pixelated and blurred looks come from
    // the capture alone, so marks below do not enter them.
    const auto draw = [&](const Mark& m) {
        if (!QRectF(m.bounds()).intersects(seen))
            return;
        if (m.kind == Tool::Pixelate && m.id == 0)
            paintPendingBlocks(painter, m.area);
        else if (m.isArea())
            painter.drawImage(m.area.topLeft(), tile(m));
        else
            PaintMark(painter, m);
    };
    for (const Mark& m : doc.marks())
        draw(m);
    if (const Mark* pending = session_.pending()) {
        draw(*pending);
        if (session_.typing()) {
            // The caret after the text.
            QRect r = pending->bounds();
            painter.setPen(QPen(pending->colour, 1));
            painter.drawLine(QPointF(r.right(), r.top() + 1), QPointF(r.right(), r.bottom() - 1));
        }
    }
    // Forget the looks of marks that are gone (deleted, undone).
    if (tiles_.size() > doc.marks().size())
        for (auto it = tiles_.begin(); it != tiles_.end();)
            it = doc.find(it.key()) == nullptr ? tiles_.erase(it) : std::next(it);

    const std::optional<QRect> pendingCrop = session_.pendingCrop();
    const QRect crop = pendingCrop ? *pendingCrop : doc.crop();
    // A crop drag that is still empty shades the whole picture, while an empty document crop means
    // no crop and shades nothing.
    if (!crop.isEmpty() || pendingCrop) {
        // Outside the crop shaded: it goes at Done.
        QRegion outside(doc.capture().rect());
        outside -= QRegion(crop);
        painter.save();
        painter.setClipRegion(outside, Qt::IntersectClip);
        painter.fillRect(doc.capture().rect(), QColor(0, 0, 0, 140));
        painter.restore();
    }
    if (const Mark* selected = doc.find(doc.selected())) {
        // Width 1 / f undoes the painter's scale, which leaves a line one point wide. White under
        // Difference inverts the picture beneath it.
        QPen pen(Qt::white, 1 / f, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.drawRect(QRectF(selected->bounds()));
    }
}

void EditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    redraw(session_.press(pictureAt(event->position())));
    Q_EMIT edited();
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    // edited() is not emitted here: a drag repaints just the returned area, and the window catches
    // up on release.
    if (session_.dragging())
        redraw(session_.move(pictureAt(event->position())));
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    redraw(session_.release(pictureAt(event->position())));
    Q_EMIT edited();
}

} // namespace vimbra::editor
