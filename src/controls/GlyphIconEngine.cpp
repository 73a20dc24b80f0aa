/*
 * Serves a glyph button's picture for the mode it is asked for. paint() goes through pixmap(),
 * which draws a look on first request and keeps it in drawn_ at full size. Other sizes are scaled
 * from that picture on each call.
 */
#include "controls/GlyphIconEngine.h"

#include <QPainter>

#include <algorithm>

namespace vimbra::artwork {

namespace {
// Normal, Disabled, Active (the mouse over it) and Selected (pressed), as QIcon numbers them.
Look LookFor(QIcon::Mode mode) {
    switch (mode) {
    case QIcon::Disabled:
        return Look::Disabled;
    case QIcon::Active:
        return Look::Hover;
    case QIcon::Selected:
        return Look::Down;
    case QIcon::Normal:
        break;
    }
    return Look::Normal;
}
} // namespace

QPixmap GlyphIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    // The mode's number is the index, so drawn_ needs a place for each of the four modes.
    QPixmap& picture = drawn_.at(static_cast<std::size_t>(mode));
    if (picture.isNull())
        picture = ButtonPicture(glyph_, LookFor(mode));
    // An empty size gets the full-size picture.
    if (size == picture.size() || size.isEmpty())
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void GlyphIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state) {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QSize GlyphIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    // Like a picture icon: never larger than drawn, smaller keeping the square.
    const int side = std::min({kButtonSize, size.width(), size.height()});
    // The shortest side decides: 20 by 16 gives 16 by 16 if kButtonSize is at least 16.
    return QSize(side, side);
}

QList<QSize> GlyphIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    return {QSize(kButtonSize, kButtonSize)};
}

int GlyphIconEngine::drawnLooks() const {
    return static_cast<int>(
        std::count_if(drawn_.begin(), drawn_.end(), [](const QPixmap& p) { return !p.isNull(); }));
}

} // namespace vimbra::artwork
