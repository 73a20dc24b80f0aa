#pragma once
// The button glyphs as an icon whose looks are drawn when first shown, not when the button is
// made: the main window's buttons have four looks each, and most of them (hover, pressed) are
// never seen in a session, so drawing them all up front only delays the window.
#include "controls/Artwork.h"

#include <QIconEngine>

#include <array>

namespace vimbra::artwork {

class GlyphIconEngine final : public QIconEngine {
public:
    explicit GlyphIconEngine(Glyph glyph) : glyph_(glyph) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }
    QString key() const override { return QStringLiteral("vimbra-glyph"); }

    // How many looks have been drawn so far.
    int drawnLooks() const;

private:
    Glyph glyph_;
    std::array<QPixmap, 4> drawn_; // by QIcon::Mode
};

} // namespace vimbra::artwork
