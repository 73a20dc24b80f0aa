// Which part of the screen a full-screen capture takes, and where a window goes in the
// toolkit's points to cover given device pixels, for scales and monitor layouts.
#include "capture/naming/CaptureRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimbra {
namespace {

TEST(CaptureRectangle, TakesThePrimaryMonitorAtItsOwnPlaceOrTheWholeDesktop) {
    struct Case {
        QRect desktop, primary;
    } cases[] = {
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}},     // one monitor
        {{0, 0, 2304, 800}, {1024, 0, 1280, 800}},  // primary right of another
        {{0, 0, 2944, 1080}, {0, 0, 1920, 1080}},   // primary left of another
        {{0, 0, 1920, 1848}, {0, 768, 1920, 1080}}, // primary below another
        {{-320, -200, 960, 680}, {0, 0, 640, 480}}, // desktop corner left of and above it
        {{0, 0, 3104, 1000}, {1024, 0, 1280, 800}}, // three monitors of different sizes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureRectangle(c.desktop, c.primary, true), c.primary);
        EXPECT_EQ(CaptureRectangle(c.desktop, c.primary, false), c.desktop);
    }
}

// A monitor given in device pixels, as the toolkit would list it at that scale.
MonitorPlace Monitor(const QRect& pixels, qreal scale) {
    return {QRect(pixels.topLeft(),
                  QSize(qRound(pixels.width() / scale), qRound(pixels.height() / scale))),
            scale};
}

// The monitor the toolkit counts a window on: the one under its centre.
int UnderCentre(const QRect& points, const std::vector<MonitorPlace>& monitors) {
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].points.contains(points.center()))
            return static_cast<int>(i);
    return -1;
}

struct Layout {
    const char* name;
    std::vector<QRect> monitors; // device pixels, the primary first
};

const Layout kLayouts[] = {
    {"One", {{0, 0, 1280, 800}}},
    {"PrimaryRightOfAnother", {{1024, 0, 1280, 800}, {0, 0, 1024, 768}}},
    // The desktop's top-left corner lies on no monitor.
    {"ThreeOfDifferentSizes", {{1024, 0, 1280, 800}, {0, 232, 1024, 768}, {2304, 0, 800, 600}}},
    {"OddSizes", {{0, 0, 1366, 768}, {1366, 0, 1023, 767}}},
};

class PlaceOverPixelsTable : public ::testing::TestWithParam<qreal> {};

// Placed in points and converted back the way the toolkit does it (with the monitor under the
// window's centre: the origin kept, distances times the scale), every monitor and the whole
// desktop land on their own device pixels, the window covering each of them.
TEST_P(PlaceOverPixelsTable, ConvertedBackGivesTheDevicePixels) {
    const qreal scale = GetParam();
    for (const Layout& layout : kLayouts) {
        std::vector<MonitorPlace> monitors;
        QRect desktop;
        for (const QRect& m : layout.monitors) {
            monitors.push_back(Monitor(m, scale));
            desktop |= m;
        }
        std::vector<QRect> targets = layout.monitors;
        targets.push_back(desktop);
        for (const QRect& pixels : targets) {
            SCOPED_TRACE(std::string(layout.name) + " at scale " + std::to_string(scale) +
                         ", target " + std::to_string(pixels.x()) + "," +
                         std::to_string(pixels.y()) + " " + std::to_string(pixels.width()) + "x" +
                         std::to_string(pixels.height()));
            const WindowPlace place = PlaceOverPixels(pixels, monitors);
            ASSERT_GE(place.monitor, 0);
            const MonitorPlace& m = monitors[static_cast<std::size_t>(place.monitor)];
            EXPECT_EQ(place.scale, m.scale);
            // Where the centre lies on a monitor, it is the one used.
            const int counted = UnderCentre(place.points, monitors);
            if (counted >= 0) {
                EXPECT_EQ(counted, place.monitor);
            }
            const QPoint origin = m.points.topLeft();
            const QPoint landsOn = (place.points.topLeft() - origin) * scale + origin;
            EXPECT_EQ(landsOn + place.offset, pixels.topLeft());
            EXPECT_GE(place.offset.x(), 0);
            EXPECT_GE(place.offset.y(), 0);
            EXPECT_LT(place.offset.x(), scale);
            EXPECT_LT(place.offset.y(), scale);
            // From where it lands, the window reaches past the last pixel by less than a point.
            const QSize size(qRound(place.points.width() * scale),
                             qRound(place.points.height() * scale));
            EXPECT_GE(size.width(), pixels.width() + place.offset.x());
            EXPECT_GE(size.height(), pixels.height() + place.offset.y());
            EXPECT_LT(size.width(), pixels.width() + place.offset.x() + scale + 1);
            EXPECT_LT(size.height(), pixels.height() + place.offset.y() + scale + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PlaceOverPixelsTable, ::testing::Values(1.0, 1.25, 1.5, 2.0),
                         [](const auto& testInfo) {
                             return "Times" + std::to_string(qRound(testInfo.param * 100));
                         });

TEST(PlaceOverPixels, AtScaleOneThePlaceIsThePixels) {
    const std::vector<MonitorPlace> monitors = {Monitor({1024, 0, 1280, 800}, 1),
                                                Monitor({0, 232, 1024, 768}, 1)};
    EXPECT_EQ(PlaceOverPixels({0, 0, 2304, 1000}, monitors).points, QRect(0, 0, 2304, 1000));
    EXPECT_EQ(PlaceOverPixels({1024, 0, 1280, 800}, monitors).points, QRect(1024, 0, 1280, 800));
    EXPECT_EQ(PlaceOverPixels({5, 6, 7, 8}, {}).points, QRect(5, 6, 7, 8)) << "no monitors";
}

TEST(PlaceOverPixels, ADeviceRectangleOnAScaledMonitorShrinksTowardsItsCorner) {
    // The primary, right of another, scaled by two: its own points start where its pixels do.
    const std::vector<MonitorPlace> monitors = {Monitor({1024, 0, 1280, 800}, 2),
                                                Monitor({0, 0, 1024, 768}, 2)};
    const WindowPlace primary = PlaceOverPixels({1024, 0, 1280, 800}, monitors);
    EXPECT_EQ(primary.points, QRect(1024, 0, 640, 400));
    EXPECT_EQ(primary.monitor, 0);
    const WindowPlace area = PlaceOverPixels({1124, 50, 200, 100}, monitors);
    EXPECT_EQ(area.points, QRect(1074, 25, 100, 50));
}

} // namespace
} // namespace vimbra
