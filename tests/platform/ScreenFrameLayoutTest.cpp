// Where each screen lies in the desktop's picture of itself, for the layouts desktops use: each
// screen at its logical place with its own pixels, or the logical layout at one scale.
#include "platform/ScreenFrameLayout.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

std::string Text(const QList<QRect>& rects) {
    std::string s;
    for (const QRect& r : rects)
        s += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
             "x" + std::to_string(r.height()) + "; ";
    return s;
}

TEST(ScreenFrameLayout, EachScreensShareOfThePicture) {
    const struct {
        const char* name;
        QList<LogicalScreen> screens;
        QSize frame;
        QList<QRect> places;
    } cases[] = {
        {"one screen at scale 2: the whole picture",
         {{QRect(0, 0, 1280, 720), 2}},
         {2560, 1440},
         {QRect(0, 0, 2560, 1440)}},
        {"mixed scales, each screen with its own pixels at its place",
         {{QRect(0, 0, 1280, 720), 2}, {QRect(2560, 0, 1280, 720), 1}},
         {3840, 1440},
         {QRect(0, 0, 2560, 1440), QRect(2560, 0, 1280, 720)}},
        {"mixed scales, logical layout drawn at the larger scale",
         {{QRect(0, 0, 1280, 720), 2}, {QRect(1280, 0, 1280, 720), 1}},
         {5120, 1440},
         {QRect(0, 0, 2560, 1440), QRect(2560, 0, 2560, 1440)}},
        {"mixed scales, logical layout drawn at scale 1",
         {{QRect(0, 0, 1280, 720), 2}, {QRect(1280, 0, 1280, 720), 1}},
         {2560, 720},
         {QRect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720)}},
        {"a fractional scale beside scale 1",
         {{QRect(0, 0, 1280, 720), 1.5}, {QRect(1920, 0, 1920, 1080), 1}},
         {3840, 1080},
         {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}},
        {"primary right of a screen at negative places",
         {{QRect(0, 0, 1280, 720), 2}, {QRect(-1920, 0, 1920, 1080), 1}},
         {4480, 1440},
         {QRect(1920, 0, 2560, 1440), QRect(0, 0, 1920, 1080)}},
        {"stacked, the lower one smaller",
         {{QRect(0, 0, 1920, 1080), 1}, {QRect(0, 1080, 1280, 1024), 1}},
         {1920, 2104},
         {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1280, 1024)}},
        {"a picture of another size: stretched",
         {{QRect(0, 0, 1000, 500), 1}, {QRect(1000, 0, 1000, 500), 1}},
         {1000, 1000},
         {QRect(0, 0, 500, 1000), QRect(500, 0, 500, 1000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(FramePlaces(c.screens, c.frame)), Text(c.places));
    }
}

TEST(ScreenFrameLayout, NothingToPlace) {
    EXPECT_TRUE(FramePlaces({}, {100, 100}).isEmpty());
    EXPECT_TRUE(FramePlaces({{QRect(0, 0, 10, 10), 1}}, {}).isEmpty());
}

TEST(ScreenFrameLayout, TheLikeliestPictureBeforeOneIsSeen) {
    const QList<QRect> places =
        DevicePlaces({{QRect(0, 0, 1280, 720), 2}, {QRect(-1920, 0, 1920, 1080), 1}});
    EXPECT_EQ(Text(places), Text({QRect(1920, 0, 2560, 1440), QRect(0, 0, 1920, 1080)}));
    EXPECT_EQ(BoundingRect(places), QRect(0, 0, 4480, 1440));
}

} // namespace
} // namespace vimbra
