#include "controls/FlatIconButton.h"
#include "controls/Artwork.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

// The button shows nothing but its icon, in the look of its state, over its parent's background.
TEST(FlatIconButton, DrawsOnlyItsIconInTheLookOfItsState) {
    QWidget parent;
    parent.resize(60, 60);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto* button = new FlatIconButton(&parent);
    button->setGeometry(5, 5, 50, 50);
    button->setIcon(artwork::ButtonIcon(artwork::Glyph::SelectFiles));
    button->setIconSize(QSize(40, 40));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const auto expected = [&](QIcon::Mode mode) {
        QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x12, 0x34, 0x56));
        QPainter g(&image);
        g.drawPixmap(5, 5, button->icon().pixmap(QSize(40, 40), mode));
        g.end();
        return image;
    };
    const auto shown = [&] {
        return button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // The pointer as Qt tracks it (the test platform's own pointer may start anywhere).
    const auto pointerOver = [&](bool over) { button->setAttribute(Qt::WA_UnderMouse, over); };
    pointerOver(false);
    EXPECT_EQ(shown(), expected(QIcon::Normal));
    pointerOver(true);
    EXPECT_EQ(shown(), expected(QIcon::Active));
    button->setEnabled(false);
    EXPECT_EQ(shown(), expected(QIcon::Disabled));
    EXPECT_NE(expected(QIcon::Disabled), expected(QIcon::Normal));
    EXPECT_NE(expected(QIcon::Active), expected(QIcon::Normal));
}

} // namespace
} // namespace vimbra
