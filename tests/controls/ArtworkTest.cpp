#include "controls/Artwork.h"
#include "controls/GlyphIconEngine.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

namespace vimbra::artwork {
namespace {

bool Blank(const QPixmap& p) {
    const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

TEST(Artwork, EveryPictureHasItsSizeAndContent) {
    const struct {
        const char* name;
        QPixmap pic;
        QSize size;
    } pictures[] = {
        {"log toggle", LogTogglePicture(Look::Normal), {15, 15}},
        {"donate", DonatePicture(), {62, 31}},
        {"about background", AboutBackground(), {253, 169}},
        {"program 16", ProgramPicture(16), {16, 16}},
    };
    for (const auto& p : pictures) {
        EXPECT_EQ(p.pic.size(), p.size) << p.name;
        EXPECT_FALSE(Blank(p.pic)) << p.name;
    }
    const QList<QSize> sizes = ProgramIcon().availableSizes();
    for (int s : {16, 32, 48, 128})
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    // The placeholder is kept as drawing steps; played back it fills its box and shows more
    // than white.
    const QPicture placeholder = PreviewPlaceholder();
    EXPECT_EQ(placeholder.boundingRect(), QRect(0, 0, 428, 306));
    QPixmap played(428, 306);
    played.fill(Qt::black);
    QPainter g(&played);
    g.drawPicture(0, 0, placeholder);
    g.end();
    EXPECT_EQ(played.toImage().pixel(1, 1), QColor(Qt::white).rgb());
    EXPECT_FALSE(Blank(played));
}

TEST(Artwork, ButtonLooksDifferAndDisabledIsGrey) {
    for (int g = 0; g <= static_cast<int>(Glyph::About); ++g) {
        const auto glyph = static_cast<Glyph>(g);
        const QImage normal = ButtonPicture(glyph, Look::Normal).toImage();
        const QImage hover = ButtonPicture(glyph, Look::Hover).toImage();
        const QImage disabled = ButtonPicture(glyph, Look::Disabled).toImage();
        EXPECT_EQ(normal.size(), QSize(kButtonSize, kButtonSize)) << g;
        EXPECT_NE(normal, hover) << g;
        EXPECT_FALSE(Blank(ButtonPicture(glyph, Look::Normal))) << g;
        bool grey = true;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb p = disabled.pixel(x, y);
                grey = grey && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            }
        EXPECT_TRUE(grey) << g;
    }
    // Each glyph is its own picture.
    EXPECT_NE(ButtonPicture(Glyph::SelectFiles, Look::Normal).toImage(),
              ButtonPicture(Glyph::CaptureArea, Look::Normal).toImage());
    EXPECT_NE(LogTogglePicture(Look::Hover).toImage(), LogTogglePicture(Look::Down).toImage());
}

TEST(Artwork, ButtonIconDrawsEachLookWhenFirstShownAndKeepsIt) {
    GlyphIconEngine engine(Glyph::Settings);
    EXPECT_EQ(engine.drawnLooks(), 0);
    const QSize size(kButtonSize, kButtonSize);
    const struct {
        QIcon::Mode mode;
        Look look;
    } looks[] = {{QIcon::Normal, Look::Normal},
                 {QIcon::Active, Look::Hover},
                 {QIcon::Selected, Look::Down},
                 {QIcon::Disabled, Look::Disabled}};
    int drawn = 0;
    for (const auto& k : looks) {
        const QPixmap shown = engine.pixmap(size, k.mode, QIcon::Off);
        EXPECT_EQ(shown.toImage(), ButtonPicture(Glyph::Settings, k.look).toImage()) << k.mode;
        EXPECT_EQ(engine.drawnLooks(), ++drawn);
        EXPECT_EQ(engine.pixmap(size, k.mode, QIcon::Off).cacheKey(), shown.cacheKey());
    }
    // As the buttons ask for it, through the icon.
    EXPECT_EQ(ButtonIcon(Glyph::Settings).pixmap(size, QIcon::Active).toImage(),
              ButtonPicture(Glyph::Settings, Look::Hover).toImage());
}

} // namespace
} // namespace vimbra::artwork
