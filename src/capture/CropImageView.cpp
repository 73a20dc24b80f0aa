#include "capture/CropImageView.h"

#include "capture/CropSelection.h"
#include "capture/naming/CaptureRect.h"
#include "platform/DevicePixels.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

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

void CropImageView::setScale(qreal pixelsPerPoint, QPoint offset) {
    scale_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    offset_ = offset;
    // Every pixel has a place to be shown, even where the scale does not divide the size.
    resize(PointsCovering(offset_.x() + shade_.width(), scale_),
           PointsCovering(offset_.y() + shade_.height(), scale_));
}

QPoint CropImageView::pixelAt(QPointF point) const {
    return DevicePixelAt(point, scale_) - offset_;
}

QRect CropImageView::toView(const QRect& pixels) const {
    if (pixels.isEmpty())
        return pixels;
    const QRect device = pixels.translated(offset_);
    if (scale_ == 1)
        return device;
    return QRectF(device.x() / scale_, device.y() / scale_, device.width() / scale_,
                  device.height() / scale_)
        .toAlignedRect();
}

QRectF CropImageView::toPixels(const QRect& points) const {
    return QRectF(points.x() * scale_ - offset_.x(), points.y() * scale_ - offset_.y(),
                  points.width() * scale_, points.height() * scale_);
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
    if (scale_ == 1 && offset_.isNull()) {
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
    // Painted in the screenshot's pixels: undoing the scale of the device leaves one picture
    // pixel per device pixel, copied as it is, at any scale (fractional ones too).
    painter.scale(1 / scale_, 1 / scale_);
    painter.translate(offset_);
    const QRect picture = shade_.rect();
    const QRect selected = selection_.selection() & picture;
    QRegion pixels;
    QRegion beyond; // the bits of the view past the picture's edges
    for (const QRect& r : event->region()) {
        const QRect all = toPixels(r).toAlignedRect();
        pixels += all & picture;
        beyond += QRegion(all).subtracted(QRegion(picture));
    }
    for (const QRect& r : pixels)
        painter.drawImage(r.topLeft(), shade_, r);
    for (const QRect& r : beyond)
        painter.fillRect(r, Qt::black);

    // The selection as the negative of the lightened picture.
    if (!selected.isEmpty() && pixels.intersects(selected)) {
        painter.setCompositionMode(QPainter::RasterOp_NotSource);
        for (const QRect& r : pixels) {
            const QRect part = r & selected;
            if (!part.isEmpty())
                painter.drawImage(part.topLeft(), shade_, part);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.resetTransform();
    const QRegion& region = event->region();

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
