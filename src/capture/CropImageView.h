#pragma once
// Image1 of the area selection: shows the lightened screenshot, the selection as its colour
// negative and the size text beside the mouse. It only paints; the window handles its mouse.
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
    // shade: the lightened screenshot, painted 1:1 from (0, 0). Both must outlive the view.
    CropImageView(const QImage& shade, const CropSelection& selection, QWidget* parent);

    // Where the size text of the selection's current state is drawn (empty when none): its
    // top-left corner 20 pixels left of and 5 below the mouse.
    QRect sizeTextRect() const;
    // What must be repainted when the view went from one selection and size text to the
    // next: the pixels inside exactly one of the two rectangles, and both texts.
    QRegion changedRegion(const QRect& oldSelection, const QRect& oldText) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& shade_;
    const CropSelection& selection_;
    // Advance of each character the size text can hold, measured once.
    std::array<int, 128> advance_{};
    int textAscent_ = 0;
    int textHeight_ = 0;
    QString text_; // reused for every paint, so drawing the text allocates no string
};

} // namespace vimbra
