// The selection rules: which drags choose what, and which buttons and keys count when.
#include "capture/CropSelection.h"

#include <Qt>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimbra {
namespace {

using Outcome = CropSelection::Outcome;

// One row of the table. A cancelled drag expects a default QRect, which is empty.
struct Drag {
    const char* name;
    QPoint press;
    QPoint release;
    Outcome outcome;
    QRect crop; // in a 100 x 80 screenshot
};

class DragTable : public ::testing::TestWithParam<Drag> {};

// Both end pixels count: pressing at x 10 and releasing at x 40 gives 40 - 10 + 1 = 31 columns,
// and y 20 to 60 gives 41 rows.
TEST_P(DragTable, ChoosesThePixelsFromPressToReleaseBothIncluded) {
    const Drag& d = GetParam();
    CropSelection s(QSize(100, 80));
    s.MouseDown(d.press);
    // Stops halfway first, so in the longer drags a crop taken from the last move instead of the
    // release point would come out too small.
    s.MouseMove((d.press + d.release) / 2);
    EXPECT_EQ(s.MouseUp(d.release), d.outcome);
    // A chosen area and a cancelled click both end in state 0.
    EXPECT_EQ(s.SelectState, 0);
    EXPECT_EQ(s.crop(), d.crop);
}

// Crops are cut to the screenshot: from (90, 70) to (150, 130) only columns 90 to 99 and rows 70
// to 79 remain, hence 10 x 10. A click differs from the thinnest drag in that press and release
// are the same point.
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTable,
    ::testing::Values(
        Drag{"DownRight", {10, 20}, {40, 60}, Outcome::Chosen, {10, 20, 31, 41}},
        Drag{"UpLeft", {40, 60}, {10, 20}, Outcome::Chosen, {10, 20, 31, 41}},
        Drag{"DownLeft", {40, 20}, {10, 60}, Outcome::Chosen, {10, 20, 31, 41}},
        Drag{"UpRight", {10, 60}, {40, 20}, Outcome::Chosen, {10, 20, 31, 41}},
        // To the far corner: the last column and row are part of it.
        Drag{"WholeScreenshot", {0, 0}, {99, 79}, Outcome::Chosen, {0, 0, 100, 80}},
        Drag{"WholeScreenshotUpward", {99, 79}, {0, 0}, Outcome::Chosen, {0, 0, 100, 80}},
        Drag{"OnePixelWide", {10, 20}, {10, 60}, Outcome::Chosen, {10, 20, 1, 41}},
        Drag{"OnePixelHighLeftward", {40, 20}, {10, 20}, Outcome::Chosen, {10, 20, 31, 1}},
        Drag{"TwoPixels", {10, 20}, {11, 20}, Outcome::Chosen, {10, 20, 2, 1}},
        Drag{"Click", {10, 20}, {10, 20}, Outcome::Cancelled, {}},
        Drag{"ReleasedBeyondBottomRight", {90, 70}, {150, 130}, Outcome::Chosen, {90, 70, 10, 10}},
        Drag{"ReleasedBeyondTopLeft", {5, 6}, {-20, -30}, Outcome::Chosen, {0, 0, 6, 7}},
        // Only column 0 of the drag lies inside the screenshot.
        Drag{"LeftOfTheFirstColumn", {0, 10}, {-10, 50}, Outcome::Chosen, {0, 10, 1, 41}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The text gives the plain difference between mouse and press point, while the rectangle counts
// both end pixels: 53 - 50 shows as 3 but covers 4 columns.
TEST(CropSelection, SizeTextIsSignedAndTheSelectionFollowsTheMouseInEitherDirection) {
    CropSelection s(QSize(100, 80));
    s.MouseDown({50, 40});
    EXPECT_EQ(s.sizeText(), "") << "no text before the first move";
    EXPECT_EQ(s.selection(), QRect()) << "nothing shown on the pressed pixel alone";

    ASSERT_TRUE(s.MouseMove({53, 45}));
    EXPECT_EQ(s.sizeText(), "3x5");
    EXPECT_EQ(s.selection(), QRect(50, 40, 4, 6)) << "column 53 and row 45 are inside";

    ASSERT_TRUE(s.MouseMove({20, 10}));
    EXPECT_EQ(s.sizeText(), "-30x-30");
    EXPECT_EQ(s.selection(), QRect(20, 10, 31, 31));

    // Unlike the crop, the running selection is not cut to the screenshot: columns -15 to 50 make
    // 66 and rows 40 to 200 make 161.
    ASSERT_TRUE(s.MouseMove({-15, 200})); // outside the screenshot, the button still held
    EXPECT_EQ(s.sizeText(), "-65x160");
    EXPECT_EQ(s.selection(), QRect(-15, 40, 66, 161));
}

// SelectState is 1 while waiting for a press, 2 while dragging and 0 once finished.
TEST(CropSelection, ButtonsCountOnlyInTheirState) {
    CropSelection s(QSize(100, 80));
    EXPECT_FALSE(s.MouseMove({30, 30})) << "moves before a press draw nothing";
    EXPECT_EQ(s.MouseUp({30, 30}), Outcome::Pending) << "a release before a press does nothing";
    EXPECT_EQ(s.SelectState, 1);

    s.MouseDown({10, 10});
    s.MouseDown({60, 60}); // a second button while dragging keeps the press point
    EXPECT_EQ(s.StartX, 10);
    EXPECT_EQ(s.StartY, 10);
    EXPECT_EQ(s.KeyDown(Qt::Key_Return), Outcome::Pending);
    EXPECT_EQ(s.SelectState, 2);

    EXPECT_EQ(s.MouseUp({20, 30}), Outcome::Chosen);
    // State 0 is final: this press must not start a new drag or overwrite the coordinates checked
    // below.
    s.MouseDown({1, 1});
    EXPECT_FALSE(s.MouseMove({2, 2}));
    EXPECT_EQ(s.MouseUp({50, 50}), Outcome::Pending) << "one selection per window";
    EXPECT_EQ(s.crop(), QRect(10, 10, 11, 21));
    // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector{s.StartX, s.StartY, s.EndX, s.EndY}), (std::vector{10, 10, 20, 30}));
}

TEST(CropSelection, EscapeCancelsWhileWaitingAndWhileDragging) {
    CropSelection waiting(QSize(100, 80));
    EXPECT_EQ(waiting.KeyDown(Qt::Key_Escape), Outcome::Cancelled);

    CropSelection dragging(QSize(100, 80));
    dragging.MouseDown({10, 10});
    dragging.MouseMove({40, 40});
    EXPECT_EQ(dragging.KeyDown(Qt::Key_Escape), Outcome::Cancelled);
    EXPECT_EQ(dragging.MouseUp({50, 50}), Outcome::Pending) << "the release comes too late";
    EXPECT_TRUE(dragging.crop().isEmpty());
}

} // namespace
} // namespace vimbra
