// Run at QT_SCALE_FACTOR 1, 1.5 and 2: a mark drawn over device pixels lands on those pixels
// of the capture, whatever the desktop's scale.
#include "EditorFixture.h"

namespace vimbra::editor::test {
namespace {

class EditorScale : public EditorFixture {};

TEST_F(EditorScale, MarksLandOnTheDevicePixelsTheyWereDrawnOver) {
    open();
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    ASSERT_EQ(canvas().devicePixelRatioF(), scale);
    // One capture pixel per device pixel: the view has the capture's size in points.
    EXPECT_EQ(canvas().width(), qRound(fixture.width() / scale));

    // Corners on device pixels that are whole points at every scale of the table.
    key(Qt::Key_X);
    drag({{12, 18}, {40, 30}, {72, 60}});
    key(Qt::Key_R);
    drag({{84, 18}, {108, 66}});
    ASSERT_EQ(doc().marks().size(), 2);
    const QRect area(12, 18, 60, 42);
    EXPECT_EQ(doc().marks()[0].area, area);
    EXPECT_EQ(doc().marks()[1].a, QPointF(84.5, 18.5));
    EXPECT_EQ(doc().marks()[1].b, QPointF(108.5, 66.5));

    const QImage out = done();
    EXPECT_TRUE(BlocksAreTheirOwnMeans(out, fixture, area, 12));
    EXPECT_EQ(out.pixel(96, 18), qRgb(0xe5, 0x1c, 0x23)); // the rectangle's top edge
    EXPECT_EQ(out.pixel(84, 42), qRgb(0xe5, 0x1c, 0x23)); // its left edge
    EXPECT_EQ(ChangedOutside(out, fixture, area | doc().marks()[1].bounds()), 0);
}

TEST_F(EditorScale, TheCaptureFitsTheScreenAndZoomsBackToOneToOne) {
    // Larger than the offscreen screen: shown smaller, the pointer still on capture pixels.
    open(Fixture(2400, 1800));
    window->setZoom(window->fitZoom());
    const qreal zoom = canvas().zoom();
    EXPECT_LT(zoom, 1);
    EXPECT_EQ(canvas().pictureAt(at({100, 50})), QPointF(100 / zoom, 50 / zoom));
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(canvas().zoom(), 1);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(canvas().zoom(), zoom);
}

} // namespace
} // namespace vimbra::editor::test
