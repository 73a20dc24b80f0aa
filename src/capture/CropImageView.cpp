#include "capture/CropImageView.h"

#include "capture/CropSelection.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace vimbra {

CropImageView::CropImageView(const QImage& shade, const CropSelection& selection, QWidget* parent)
    : QWidget(parent), shade_(shade), selection_(selection) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: no background fill first
    setCursor(Qt::CrossCursor);
    resize(shade.size());
    const QFontMetrics metrics(font());
    for (char c : std::string_view("0123456789x-"))
        advance_[static_cast<unsigned char>(c)] = metrics.horizontalAdvance(QLatin1Char(c));
    textAscent_ = metrics.ascent();
    textHeight_ = metrics.height();
    text_.reserve(32);
}

void CropImageView::setScale(qreal pixelsPerPoint) {
    scale_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    resize(QSizeF(shade_.width() / scale_, shade_.height() / scale_).toSize());
}

QPoint CropImageView::pixelAt(QPointF point) const {
    return QPoint(qFloor(point.x() * scale_), qFloor(point.y() * scale_));
}

QRect CropImageView::toView(const QRect& pixels) const {
    if (scale_ == 1 || pixels.isEmpty())
        return pixels;
    return QRectF(pixels.x() / scale_, pixels.y() / scale_, pixels.width() / scale_,
                  pixels.height() / scale_)
        .toAlignedRect();
}

QRectF CropImageView::toPixels(const QRect& points) const {
    return QRectF(points.x() * scale_, points.y() * scale_, points.width() * scale_,
                  points.height() * scale_);
}

QRect CropImageView::sizeTextRect() const {
    const std::string_view text = selection_.sizeText();
    if (selection_.SelectState != 2 || text.empty())
        return {};
    int width = 0;
    for (char c : text)
        width += advance_[static_cast<unsigned char>(c)];
    const QPoint mouse = toView(QRect(selection_.EndX, selection_.EndY, 1, 1)).topLeft();
    // One point more each way for glyphs that reach past their advance.
    return QRect(mouse.x() - 20 - 1, mouse.y() + 5 - 1, width + 2, textHeight_ + 2);
}

QRegion CropImageView::changedRegion(const QRect& oldSelection, const QRect& oldText) const {
    const QRegion pixels = QRegion(oldSelection).xored(QRegion(selection_.selection()));
    QRegion region;
    if (scale_ == 1) {
        region = pixels;
    } else {
        for (const QRect& r : pixels)
            region += toView(r);
    }
    region += oldText;
    region += sizeTextRect();
    return region & rect();
}

void CropImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    const bool unscaled = scale_ == 1;
    for (const QRect& r : region) {
        if (unscaled)
            painter.drawImage(r.topLeft(), shade_, r);
        else
            painter.drawImage(QRectF(r), shade_, toPixels(r));
    }

    // The selection as the negative of the lightened picture.
    const QRect selected = selection_.selection();
    if (!selected.isEmpty() && region.intersects(toView(selected))) {
        painter.setCompositionMode(QPainter::RasterOp_NotSource);
        for (const QRect& r : region) {
            if (unscaled) {
                const QRect part = r & selected;
                if (!part.isEmpty())
                    painter.drawImage(part.topLeft(), shade_, part);
                continue;
            }
            const QRectF part = toPixels(r) & QRectF(selected);
            if (!part.isEmpty()) {
                const QRectF target(part.x() / scale_, part.y() / scale_, part.width() / scale_,
                                    part.height() / scale_);
                painter.drawImage(target, shade_, part);
            }
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    const QRect textBox = sizeTextRect();
    if (!textBox.isEmpty() && region.intersects(textBox)) {
        const std::string_view text = selection_.sizeText();
        text_.resize(static_cast<qsizetype>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i)
            text_[static_cast<qsizetype>(i)] = QLatin1Char(text[i]);
        // Black on white, like the defaults of a fresh canvas.
        painter.fillRect(textBox.adjusted(1, 1, -1, -1), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(textBox.left() + 1, textBox.top() + 1 + textAscent_), text_);
    }
}

} // namespace vimbra
