#pragma once
// Image1 of the area selection: shows the lightened screenshot, the selection as its colour
// negative and the size text beside the mouse. It only paints; the window handles its mouse.
//
// The selection is kept in screenshot pixels, and the screenshot is shown one pixel per device
// pixel. On a scaled desktop the screenshot holds more pixels than the view has points;
// scale() is pixels per point (1 elsewhere).
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

namespace vimbra {

class CropSelection;

class CropImageView final : public QWidget {
    Q_OBJECT
public:
    // shade: the lightened screenshot. Both must outlive the view.
    CropImageView(const QImage& shade, const CropSelection& selection, QWidget* parent);

    // Sizes the view to the screenshot shown at this many pixels per point, its first pixel
    // `offset` device pixels right of and below the view's corner (where a fractional scale
    // gives the view no point on the very pixel).
    void setScale(qreal pixelsPerPoint, QPoint offset = {});
    qreal scale() const { return scale_; }
    // The screenshot pixel under a point of the view.
    QPoint pixelAt(QPointF point) const;
    // The screenshot pixel shown on a device pixel of the view (counted from its corner).
    QPoint pixelAtDevice(QPoint device) const { return device - offset_; }

    // Where the size text of the selection's current state is drawn (empty when none): its
    // top-left corner 20 points left of and 5 below the mouse.
    QRect sizeTextRect() const;
    // The view's points that show any of these screenshot pixels.
    QRect toView(const QRect& pixels) const;
    // What must be repainted when the view went from one selection (pixels) and size text to
    // the next: the pixels inside exactly one of the two rectangles, and both texts.
    QRegion changedRegion(const QRect& oldSelection, const QRect& oldText) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF toPixels(const QRect& points) const;

    const QImage& shade_;
    const CropSelection& selection_;
    qreal scale_ = 1;
    QPoint offset_;
    // Advance of each character the size text can hold, measured once.
    std::array<int, 128> advance_{};
    int textAscent_ = 0;
    int textHeight_ = 0;
    QString text_; // reused for every paint, so drawing the text allocates no string
};

} // namespace vimbra
