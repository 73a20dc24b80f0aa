#include "capture/CropImageView.h"

#include "capture/CropSelection.h"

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

QRect CropImageView::sizeTextRect() const {
    const std::string_view text = selection_.sizeText();
    if (selection_.SelectState != 2 || text.empty())
        return {};
    int width = 0;
    for (char c : text)
        width += advance_[static_cast<unsigned char>(c)];
    // One pixel more each way for glyphs that reach past their advance.
    return QRect(selection_.EndX - 20 - 1, selection_.EndY + 5 - 1, width + 2, textHeight_ + 2);
}

QRegion CropImageView::changedRegion(const QRect& oldSelection, const QRect& oldText) const {
    QRegion region = QRegion(oldSelection).xored(QRegion(selection_.selection()));
    region += oldText;
    region += sizeTextRect();
    return region & rect();
}

void CropImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    for (const QRect& r : region)
        painter.drawImage(r.topLeft(), shade_, r);

    // The selection as the negative of the lightened picture.
    const QRect selected = selection_.selection();
    if (!selected.isEmpty() && region.intersects(selected)) {
        painter.setCompositionMode(QPainter::RasterOp_NotSource);
        for (const QRect& r : region) {
            const QRect part = r & selected;
            if (!part.isEmpty())
                painter.drawImage(part.topLeft(), shade_, part);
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
