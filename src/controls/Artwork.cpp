#include "controls/Artwork.h"

#include "controls/GlyphIconEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace vimbra::artwork {

namespace {

// The palette of every picture.
const QColor kInk(0x37, 0x47, 0x59);        // line work
const QColor kAccent(0x1E, 0x7F, 0xD8);     // blue accent
const QColor kAccentDeep(0x15, 0x5F, 0xA8); // accent, pressed / shaded
const QColor kAccentPale(0xDC, 0xEC, 0xFB); // fills
const QColor kWarm(0xF2, 0x8C, 0x28);       // the one warm detail (sun, key)
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kTile(0xE4, 0xF0, 0xFC); // hover tile
const QColor kTileEdge(0x9C, 0xC8, 0xF2);
const QColor kTileDown(0xC9, 0xE0, 0xF8);

struct Pens {
    QColor ink;
    QColor accent;
    QColor pale;
};

QPen Stroke(const QColor& c, qreal w = 2.2) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPixmap Blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

void Smooth(QPainter& g) {
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A small landscape (two hills and a sun) inside r, used by several glyphs.
void Landscape(QPainter& g, const QRectF& r, const Pens& c, bool sun = true) {
    g.save();
    g.setClipRect(r);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.70);
    hills.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.52);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(c.accent);
    g.drawPath(hills);
    if (sun) {
        g.setBrush(kWarm);
        const qreal s = r.height() * 0.26;
        g.drawEllipse(QRectF(r.right() - s * 1.7, r.top() + s * 0.5, s, s));
    }
    g.restore();
}

void DrawSelectFiles(QPainter& g, const Pens& c) {
    // A sheet with a folded corner and an upward arrow.
    QPainterPath sheet;
    sheet.moveTo(14, 9);
    sheet.lineTo(29, 9);
    sheet.lineTo(37, 17);
    sheet.lineTo(37, 41);
    sheet.lineTo(14, 41);
    sheet.closeSubpath();
    g.setPen(Stroke(c.ink));
    g.setBrush(kPaper);
    g.drawPath(sheet);
    g.drawPolyline(QPolygonF({QPointF(29, 9), QPointF(29, 17), QPointF(37, 17)}));
    g.setPen(Qt::NoPen);
    g.setBrush(c.accent);
    g.drawEllipse(QPointF(34, 35), 9, 9);
    g.setPen(Stroke(kPaper, 2.4));
    g.drawLine(QPointF(34, 40), QPointF(34, 30.5));
    g.drawPolyline(QPolygonF({QPointF(30, 34), QPointF(34, 30), QPointF(38, 34)}));
}

void DrawCaptureArea(QPainter& g, const Pens& c) {
    // A dashed selection over a landscape, with corner handles.
    const QRectF area(10, 12, 30, 24);
    Landscape(g, area.adjusted(1, 1, -1, -1), Pens{c.ink, c.pale, c.pale}, false);
    QPen dash = Stroke(c.ink, 1.6);
    dash.setDashPattern({2.5, 2.0});
    dash.setCapStyle(Qt::FlatCap);
    g.setPen(dash);
    g.setBrush(Qt::NoBrush);
    g.drawRect(area);
    g.setPen(Qt::NoPen);
    g.setBrush(c.accent);
    for (const QPointF& p :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
        g.drawRect(QRectF(p.x() - 2.5, p.y() - 2.5, 5, 5));
    // Crosshair at the lower right corner, where the drag ends.
    g.setPen(Stroke(c.accent, 2.0));
    g.drawLine(QPointF(40, 33), QPointF(40, 44));
    g.drawLine(QPointF(35, 38.5), QPointF(45, 38.5));
}

void MiniWindow(QPainter& g, const QRectF& r, const QColor& frame, const QColor& fill) {
    g.setPen(Stroke(frame, 1.6));
    g.setBrush(fill);
    g.drawRoundedRect(r, 1.5, 1.5);
    g.setPen(Qt::NoPen);
    g.setBrush(frame);
    g.drawRect(QRectF(r.left(), r.top(), r.width(), 3.5));
}

void DrawSelectAeroWindow(QPainter& g, const Pens& c) {
    // Four window thumbnails in a grid, one of them picked.
    const qreal w = 14, h = 11;
    const QPointF origin(9, 12);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const QRectF r(origin.x() + col * (w + 4), origin.y() + row * (h + 4), w, h);
            const bool picked = row == 1 && col == 1;
            MiniWindow(g, r, picked ? c.accent : c.ink, picked ? c.pale : kPaper);
        }
    // The pointer on the picked one.
    QPainterPath arrow;
    arrow.moveTo(33, 33);
    arrow.lineTo(33, 45);
    arrow.lineTo(36, 42);
    arrow.lineTo(38.5, 46.5);
    arrow.lineTo(40.5, 45.5);
    arrow.lineTo(38, 41);
    arrow.lineTo(42, 41);
    arrow.closeSubpath();
    g.setPen(Stroke(kPaper, 1.4));
    g.setBrush(c.ink);
    g.drawPath(arrow);
}

void DrawSelectWindowHotKey(QPainter& g, const Pens& c) {
    // A window and the key cap "F11" in front of it.
    MiniWindow(g, QRectF(8, 9, 28, 22), c.ink, kPaper);
    const QRectF key(21, 24, 22, 18);
    g.setPen(Stroke(c.ink, 1.6));
    g.setBrush(kWarm);
    g.drawRoundedRect(key, 3.5, 3.5);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 70));
    g.drawRoundedRect(key.adjusted(2, 1.5, -2, -7), 2, 2);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    g.setFont(f);
    g.setPen(kPaper);
    g.drawText(key.adjusted(0, 0, 0, -1), Qt::AlignCenter, QStringLiteral("F11"));
}

void DrawPasteFromClipboard(QPainter& g, const Pens& c) {
    // A clipboard holding a picture.
    g.setPen(Stroke(c.ink));
    g.setBrush(c.pale);
    g.drawRoundedRect(QRectF(11, 11, 28, 32), 3, 3);
    g.setBrush(c.ink);
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(18, 7, 14, 7), 2, 2);
    const QRectF pic(15, 19, 20, 19);
    g.setBrush(kPaper);
    g.drawRect(pic);
    Landscape(g, pic.adjusted(1, 1, -1, -1), c);
}

void DrawSettings(QPainter& g, const Pens& c) {
    // A gear.
    const QPointF centre(25, 25);
    const int teeth = 8;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal a = (i - 0.5) * std::numbers::pi * 2 / (teeth * 4);
        const qreal rad = (i % 4 < 2) ? 15.0 : 11.5;
        const QPointF p(centre.x() + rad * std::cos(a), centre.y() + rad * std::sin(a));
        if (i == 0)
            gear.moveTo(p);
        else
            gear.lineTo(p);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, 5, 5);
    gear.setFillRule(Qt::OddEvenFill);
    g.setPen(Stroke(c.ink, 1.6));
    g.setBrush(c.accent);
    g.drawPath(gear);
}

void DrawOpenFolder(QPainter& g, const Pens& c) {
    // An open folder with a sheet inside.
    QPainterPath back;
    back.moveTo(9, 38);
    back.lineTo(9, 13);
    back.lineTo(19, 13);
    back.lineTo(22, 16);
    back.lineTo(37, 16);
    back.lineTo(37, 22);
    g.setPen(Stroke(c.ink));
    g.setBrush(c.pale);
    g.drawPath(back);
    g.setBrush(kPaper);
    g.drawRect(QRectF(14, 19, 19, 12));
    QPainterPath front;
    front.moveTo(9, 39);
    front.lineTo(14, 24);
    front.lineTo(43, 24);
    front.lineTo(38, 39);
    front.closeSubpath();
    g.setBrush(c.accent);
    g.drawPath(front);
}

void DrawCopyImage(QPainter& g, const Pens& c) {
    // Two pictures, one copied over the other.
    const QRectF back(9, 10, 22, 18);
    g.setPen(Stroke(c.ink, 1.8));
    g.setBrush(c.pale);
    g.drawRoundedRect(back, 2, 2);
    const QRectF front(18, 20, 23, 19);
    g.setBrush(kPaper);
    g.drawRoundedRect(front, 2, 2);
    Landscape(g, front.adjusted(1.5, 1.5, -1.5, -1.5), c);
    g.setPen(Stroke(c.ink, 1.8));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(front, 2, 2);
}

void DrawAbout(QPainter& g, const Pens& c) {
    g.setPen(Stroke(c.ink, 2.0));
    g.setBrush(c.accent);
    g.drawEllipse(QPointF(25, 25), 15, 15);
    g.setPen(Qt::NoPen);
    g.setBrush(kPaper);
    g.drawEllipse(QPointF(25, 17.5), 2.4, 2.4);
    g.drawRoundedRect(QRectF(22.8, 22, 4.4, 12), 1.5, 1.5);
}

void DrawGlyph(QPainter& g, Glyph glyph, const Pens& c) {
    switch (glyph) {
    case Glyph::SelectFiles:
        return DrawSelectFiles(g, c);
    case Glyph::CaptureArea:
        return DrawCaptureArea(g, c);
    case Glyph::SelectAeroWindow:
        return DrawSelectAeroWindow(g, c);
    case Glyph::SelectWindowHotKey:
        return DrawSelectWindowHotKey(g, c);
    case Glyph::PasteFromClipboard:
        return DrawPasteFromClipboard(g, c);
    case Glyph::Settings:
        return DrawSettings(g, c);
    case Glyph::OpenFolder:
        return DrawOpenFolder(g, c);
    case Glyph::CopyImage:
        return DrawCopyImage(g, c);
    case Glyph::About:
        return DrawAbout(g, c);
    }
}

// Greys a picture out: luminance, lifted towards white, half transparent.
QPixmap Greyed(const QPixmap& source) {
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            const int grey = (qGray(p) + 2 * 200) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(p) / 2);
        }
    }
    return QPixmap::fromImage(img);
}

// The largest font of at most maxPixels (and at least 7) whose text fits the width.
QFont FittedFont(const QString& text, int maxPixels, qreal width, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(bold);
    for (int px = maxPixels; px >= 7; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width)
            break;
    }
    return f;
}

void Tile(QPainter& g, const QRectF& r, const QColor& fill, const QColor& edge, qreal radius) {
    g.setPen(QPen(edge, 1.0));
    g.setBrush(fill);
    g.drawRoundedRect(r, radius, radius);
}

} // namespace

QPixmap ButtonPicture(Glyph glyph, Look look) {
    QPixmap p = Blank(kButtonSize, kButtonSize);
    QPainter g(&p);
    Smooth(g);
    Pens pens{kInk, kAccent, kAccentPale};
    if (look == Look::Hover || look == Look::Down) {
        const bool down = look == Look::Down;
        Tile(g, QRectF(1.5, 1.5, 47, 47), down ? kTileDown : kTile, kTileEdge, 5);
        pens = Pens{down ? kAccentDeep : kInk.darker(115), down ? kAccentDeep : kAccent, kPaper};
        if (down)
            g.translate(0.5, 1.0);
    }
    DrawGlyph(g, glyph, pens);
    g.end();
    return look == Look::Disabled ? Greyed(p) : p;
}

QIcon ButtonIcon(Glyph glyph) {
    return QIcon(new GlyphIconEngine(glyph));
}

QPixmap LogTogglePicture(Look look) {
    QPixmap p = Blank(15, 15);
    QPainter g(&p);
    Smooth(g);
    const QRectF box(0.5, 0.5, 14, 14);
    QColor chevron = kInk;
    switch (look) {
    case Look::Hover:
        Tile(g, box, kTile, kAccent, 3);
        chevron = kAccent;
        break;
    case Look::Down:
        Tile(g, box, kAccent, kAccentDeep, 3);
        chevron = kPaper;
        break;
    case Look::Normal:
    case Look::Disabled:
        Tile(g, box, kPaper, kTileEdge.darker(120), 3);
        break;
    }
    // A chevron pointing down: the log panel opens below.
    g.setPen(Stroke(chevron, 1.8));
    g.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(7.5, 9.5), QPointF(11, 6)}));
    g.end();
    return look == Look::Disabled ? Greyed(p) : p;
}

QPixmap DonatePicture() {
    QPixmap p = Blank(62, 31);
    QPainter g(&p);
    Smooth(g);
    QLinearGradient face(0, 0, 0, 31);
    face.setColorAt(0, kAccent.lighter(112));
    face.setColorAt(1, kAccentDeep);
    g.setPen(QPen(kAccentDeep.darker(115), 1.0));
    g.setBrush(face);
    g.drawRoundedRect(QRectF(0.5, 0.5, 61, 30), 6, 6);
    // A heart, then the word.
    QPainterPath heart;
    heart.moveTo(10, 20);
    heart.cubicTo(3, 14.5, 5.5, 8.5, 10, 11.5);
    heart.cubicTo(14.5, 8.5, 17, 14.5, 10, 20);
    g.setPen(Qt::NoPen);
    g.setBrush(kWarm);
    g.drawPath(heart);
    const QString word = QStringLiteral("Donate");
    const QRectF room(18, 0, 41, 30);
    g.setFont(FittedFont(word, 11, room.width(), true));
    g.setPen(kPaper);
    g.drawText(room, Qt::AlignCenter, word);
    g.end();
    return p;
}

QPicture PreviewPlaceholder() {
    QPicture p;
    QPainter g(&p);
    Smooth(g);
    g.fillRect(QRect(0, 0, 428, 306), kPaper);
    // A soft framed picture symbol in the middle, well below the caption in the corner.
    const Pens soft{QColor(0xB8, 0xC4, 0xD0), QColor(0xCF, 0xE1, 0xF3), kPaper};
    const QRectF frame(164, 108, 100, 78);
    g.setPen(QPen(soft.ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(QColor(0xF6, 0xF9, 0xFC));
    g.drawRoundedRect(frame, 8, 8);
    QPainterPath hills;
    hills.moveTo(frame.left() + 10, frame.bottom() - 10);
    hills.lineTo(frame.left() + 40, frame.top() + 34);
    hills.lineTo(frame.left() + 58, frame.top() + 54);
    hills.lineTo(frame.left() + 72, frame.top() + 42);
    hills.lineTo(frame.right() - 10, frame.bottom() - 10);
    hills.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(soft.accent);
    g.drawPath(hills);
    g.setBrush(QColor(0xF9, 0xD9, 0xB5));
    g.drawEllipse(QPointF(frame.right() - 24, frame.top() + 22), 8, 8);
    g.end();
    return p;
}

QPixmap ProgramPicture(int size) {
    QPixmap p = Blank(size, size);
    QPainter g(&p);
    Smooth(g);
    g.scale(size / 64.0, size / 64.0);
    DrawProgramEmblem(g);
    g.end();
    return p;
}

void DrawProgramEmblem(QPainter& g) {
    // A blue rounded tile with a picture and an upload arrow.
    QLinearGradient face(0, 0, 0, 64);
    face.setColorAt(0, kAccent.lighter(115));
    face.setColorAt(1, kAccentDeep);
    g.setPen(Qt::NoPen);
    g.setBrush(face);
    g.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    const QRectF pic(11, 20, 34, 30);
    g.setBrush(kPaper);
    g.drawRoundedRect(pic, 4, 4);
    Landscape(g, pic.adjusted(3, 3, -3, -3), Pens{kInk, kAccent, kAccentPale});
    g.setBrush(kWarm);
    g.drawEllipse(QPointF(45, 19), 12, 12);
    g.setPen(QPen(kPaper, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawLine(QPointF(45, 26), QPointF(45, 13));
    g.drawPolyline(QPolygonF({QPointF(39.5, 18), QPointF(45, 12.5), QPointF(50.5, 18)}));
}

QIcon ProgramIcon() {
    QIcon icon;
    // Up to the sizes window lists and trays show; the installed icon theme has the larger ones.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(ProgramPicture(size));
    return icon;
}

QPixmap AboutBackground() {
    QPixmap p(253, 169);
    QPainter g(&p);
    Smooth(g);
    QLinearGradient sky(0, 0, 0, 169);
    sky.setColorAt(0, kPaper);
    sky.setColorAt(1, QColor(0xE6, 0xF0, 0xFA));
    g.fillRect(p.rect(), sky);
    // Two soft waves along the bottom, and the emblem at the lower left.
    QPainterPath wave;
    wave.moveTo(0, 128);
    wave.cubicTo(70, 100, 150, 150, 253, 118);
    wave.lineTo(253, 169);
    wave.lineTo(0, 169);
    wave.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xCF, 0xE3, 0xF7));
    g.drawPath(wave);
    QPainterPath wave2;
    wave2.moveTo(0, 150);
    wave2.cubicTo(80, 130, 160, 168, 253, 146);
    wave2.lineTo(253, 169);
    wave2.lineTo(0, 169);
    wave2.closeSubpath();
    g.setBrush(QColor(0xB3, 0xD2, 0xF2));
    g.drawPath(wave2);
    // Below the credit text, left of the donation button.
    g.drawPixmap(QRectF(14, 98, 44, 44), ProgramPicture(88), QRectF(0, 0, 88, 88));
    const QString title = QStringLiteral("Vimbra Uploader");
    const QRectF titleRoom(64, 100, 114, 18);
    g.setFont(FittedFont(title, 13, titleRoom.width(), true));
    g.setPen(kInk);
    g.drawText(titleRoom, Qt::AlignLeft | Qt::AlignVCenter, title);
    g.setFont(FittedFont(QStringLiteral("version 2.15"), 10, titleRoom.width(), false));
    g.setPen(kInk.lighter(150));
    g.drawText(QRectF(64, 118, 114, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("version 2.15"));
    g.end();
    return p;
}

} // namespace vimbra::artwork
