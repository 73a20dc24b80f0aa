/*
 * Checks the window picker's grid, hover, clicks and cleanup against a fake desktop and a fake
 * thumbnail renderer. Start lays out one cell for each titled window plus a last one for the
 * desktop, and registers a picture for each over a full-screen backdrop. Mouse moves then change
 * only the opacity of those pictures, while clicks are answered from the cell rectangles. The
 * renderer records what is registered, updated and removed, so the tests read the effects there.
 * Start has to come before any mouse input, since it creates the cells.
 */
#include "capture/DwmWindowsModel.h"
#include "platform/fake/FakeDesktopWindows.h"

#include <gtest/gtest.h>

namespace vimbra {
namespace {

// Lies outside the handles made by titled(), which start at 100, so a result of 1 can only mean
// the desktop.
constexpr NativeWindow Desktop = 1;

// Makes n windows with consecutive handles: titled(3) gives 100, 101 and 102. Tests name windows
// by these numbers.
std::vector<TaskbarWindow> titled(int n, NativeWindow first = 100) {
    std::vector<TaskbarWindow> windows;
    for (int i = 0; i < n; ++i)
        windows.push_back(
            {first + static_cast<NativeWindow>(i), QStringLiteral("window %1").arg(i)});
    return windows;
}

// The model is built from the two fakes, so they are declared before it and outlive it. The
// desktop handle is set before Start, which uses it for the backdrop and the last cell.
struct Picker {
    fake::FakeDesktopWindows desktop;
    fake::FakeThumbnailRenderer renderer;
    DwmWindowsModel model{desktop, renderer};
    Picker() { desktop.desktop = Desktop; }
    void start(const std::vector<TaskbarWindow>& windows, QSize screen = {1920, 1080}) {
        model.Start(screen, windows);
    }
    // Returns -1 when the cell has no live picture, which no real opacity can be mistaken for.
    int opacityOfCell(std::size_t i) const {
        const auto it = renderer.live.find(model.Thumbs().at(i).ThumbId);
        return it == renderer.live.end() ? -1 : it->second.opacity;
    }
};

struct GridCase {
    const char* name;
    std::vector<TaskbarWindow> windows;
    std::vector<CellRect> cells; // the desktop cell last
};

// With N windows the grid has K columns, K being the root of N + 1 rounded up. A cell is 1920 / K
// wide and 1080 / K high, with 5 taken off at the left and 10 at the right. For five windows K is
// 3, so the second cell runs from 640 + 5 = 645 to 1280 - 10 = 1270. Untitled windows count in N
// but get no cell: two of them still give K = 2, and the desktop moves up to the first place.
std::vector<GridCase> gridCases() {
    auto oneUntitled = titled(3);
    oneUntitled[1].title.clear();
    auto allUntitled = titled(2);
    for (auto& w : allUntitled)
        w.title.clear();
    return {
        {"no windows: one cell of the whole screen", {}, {{5, 0, 1910, 1080}}},
        {"untitled windows count but take no cell", allUntitled, {{5, 0, 950, 540}}},
        {"N = 3 is a perfect square of cells: 2 columns",
         titled(3),
         {{5, 0, 950, 540}, {965, 0, 1910, 540}, {5, 540, 950, 1080}, {965, 540, 1910, 1080}}},
        {"an untitled window leaves an empty cell at the end",
         oneUntitled,
         {{5, 0, 950, 540}, {965, 0, 1910, 540}, {5, 540, 950, 1080}}},
        {"the five-window example",
         titled(5),
         {{5, 0, 630, 360},
          {645, 0, 1270, 360},
          {1285, 0, 1910, 360},
          {5, 360, 630, 720},
          {645, 360, 1270, 720},
          {1285, 360, 1910, 720}}},
        {"N = 6: the desktop cell alone on the third row",
         titled(6),
         {{5, 0, 630, 360},
          {645, 0, 1270, 360},
          {1285, 0, 1910, 360},
          {5, 360, 630, 720},
          {645, 360, 1270, 720},
          {1285, 360, 1910, 720},
          {5, 720, 630, 1080}}},
    };
}

TEST(DwmWindowsGrid, CellsFollowTheGridRule) {
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.name);
        Picker p;
        p.start(c.windows);
        std::vector<CellRect> cells;
        for (const thumb& t : p.model.Thumbs())
            cells.push_back(t.Cell);
        EXPECT_EQ(cells, c.cells);
        // The desktop cell stays last even when no window has a cell.
        EXPECT_EQ(p.model.Thumbs().back().Wnd, Desktop);
    }
}

TEST(DwmWindowsGrid, ColumnCountIsTheRoundedUpRootOfNPlusOne) {
    // N -> K: 8 and 15 fill their square exactly, 4 and 9 start a larger one.
    const std::pair<int, int> cases[] = {{1, 2}, {4, 3}, {8, 3}, {9, 4}, {15, 4}, {24, 5}};
    for (const auto& [n, k] : cases) {
        SCOPED_TRACE(n);
        Picker p;
        p.start(titled(n));
        ASSERT_EQ(p.model.Thumbs().size(), static_cast<std::size_t>(n + 1));
        const int w = 1920 / k;
        const int h = 1080 / k;
        const CellRect last = p.model.Thumbs().back().Cell;
        // The desktop has index n, counted from zero. For n = 4 and k = 3 that is column 1, row 1:
        // left 645, right 1270, top 360, bottom 720.
        EXPECT_EQ(last.left, (n % k) * w + 5);
        EXPECT_EQ(last.right, (n % k + 1) * w - 10);
        EXPECT_EQ(last.top, (n / k) * h);
        EXPECT_EQ(last.bottom, (n / k + 1) * h);
    }
}

TEST(DwmWindowsGrid, StartRegistersTheBackdropFirstThenEveryCellInOrder) {
    Picker p;
    p.start(titled(2));
    // The desktop appears twice, first as the backdrop and last as its own cell.
    const std::vector<NativeWindow> expected{Desktop, 100, 101, Desktop};
    EXPECT_EQ(p.renderer.registeredSources, expected);
    EXPECT_TRUE(p.model.HoverEnabled());
    // The fake renderer's first registration has id 1, which is the backdrop because it is
    // registered first.
    const auto backdrop = p.renderer.live.at(1);
    EXPECT_EQ(backdrop.dest, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(backdrop.opacity, 50);
    for (std::size_t i = 0; i < p.model.Thumbs().size(); ++i) {
        EXPECT_EQ(p.opacityOfCell(i), 175);
        const CellRect c = p.model.Thumbs()[i].Cell;
        // CellRect holds edges while QRect takes a size, hence the subtractions: the first cell is
        // 950 - 5 = 945 wide.
        EXPECT_EQ(p.renderer.live.at(p.model.Thumbs()[i].ThumbId).dest,
                  QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
    }
}

// One picker goes through all the positions in turn, so each move must also dim the cells lit by
// the one before.
TEST(DwmWindowsHover, LightsEveryCellUnderTheMouseOnEveryMove) {
    Picker p;
    p.start(titled(5)); // cells 0..2 on row 0, 3..5 on row 1, rows meet at y = 360
    struct Case {
        int x, y;
        std::vector<int> lit; // cell indices at 255, all others 175
    } const cases[] = {
        {5, 0, {0}},        // the top-left corner is inside
        {630, 359, {0}},    // the right edge is inside
        {4, 10, {}},        // left of the first cell
        {631, 100, {}},     // the gap between two cells of a row
        {644, 100, {}},     // ...up to the next cell's left edge
        {645, 100, {1}},    // which is inside
        {100, 360, {0, 3}}, // a shared row boundary lights both rows
        {1300, 700, {5}},   // the desktop cell
        {1300, 1000, {}},   // below the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        p.model.FormMouseMove(c.x, c.y);
        for (std::size_t i = 0; i < p.model.Thumbs().size(); ++i) {
            const bool lit =
                std::find(c.lit.begin(), c.lit.end(), static_cast<int>(i)) != c.lit.end();
            EXPECT_EQ(p.opacityOfCell(i), lit ? 255 : 175) << "cell " << i;
        }
    }
    // The backdrop is never touched by hover.
    EXPECT_EQ(p.renderer.live.at(1).updates, 1);
    // The single update counted above is the one made by Start.
    EXPECT_EQ(p.renderer.live.at(1).opacity, 50);
}

// The result has three meanings: no value when the click does nothing, 0 for a cancel, and
// otherwise the chosen handle. Activation is checked separately, because choosing the desktop
// returns its handle but activates no window.
TEST(DwmWindowsChoice, ButtonsOnCellsAndOutside) {
    using B = DwmWindowsModel::Button;
    struct Case {
        const char* name;
        B button;
        int x, y;
        std::optional<NativeWindow> result;
        std::vector<NativeWindow> activated;
    } const cases[] = {
        {"left click picks and activates", B::Left, 700, 100, 101, {101}},
        {"left click on the row boundary picks the upper cell", B::Left, 100, 360, 100, {100}},
        {"left click on the desktop cell picks the desktop", B::Left, 1300, 700, Desktop, {}},
        {"left click in a gap does nothing", B::Left, 640, 100, std::nullopt, {}},
        {"right click on a cell cancels", B::Right, 700, 100, NativeWindow{0}, {}},
        {"right click outside every cell does nothing", B::Right, 2, 2, std::nullopt, {}},
        {"middle click on a cell does nothing", B::Middle, 700, 100, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new picker for each case keeps the list of activated windows to this one click.
        Picker p;
        p.start(titled(5));
        EXPECT_EQ(p.model.FormMouseUp(c.button, c.x, c.y), c.result);
        EXPECT_EQ(p.desktop.activated, c.activated);
    }
}

TEST(DwmWindowsChoice, OnlyEscapeClosesTheKeyboardWay) {
    EXPECT_TRUE(DwmWindowsModel::FormKeyUp(Qt::Key_Escape));
    EXPECT_FALSE(DwmWindowsModel::FormKeyUp(Qt::Key_Return));
    EXPECT_FALSE(DwmWindowsModel::FormKeyUp(Qt::Key_Space));
}

TEST(DwmWindowsLifetime, CloseUnregistersEveryPictureAndTheBackdrop) {
    Picker p;
    p.start(titled(3));
    // Three windows, the desktop cell and the backdrop make five.
    ASSERT_EQ(p.renderer.live.size(), 5u);
    p.model.FormClose();
    EXPECT_TRUE(p.renderer.live.empty());
    EXPECT_TRUE(p.model.Thumbs().empty());
}

TEST(DwmWindowsLifetime, AFailedRegistrationLeavesAClickableBlackCell) {
    Picker p;
    // Has to be set before start, which is when the pictures are registered.
    p.renderer.failing.insert(101);
    p.start(titled(3));
    // An id of 0 marks a cell without a picture. The cell keeps its rectangle and window, which is
    // all a click needs: (1000, 100) lies in the second cell, 965 to 1910 by 0 to 540.
    EXPECT_EQ(p.model.Thumbs().at(1).ThumbId, 0u);
    p.model.FormMouseMove(1000, 100); // no update can reach a picture that is not there
    EXPECT_EQ(p.model.FormMouseUp(DwmWindowsModel::Button::Left, 1000, 100), NativeWindow{101});
    p.model.FormClose();
    EXPECT_EQ(p.renderer.unregisterCount, 4); // three pictures and the backdrop, not the failed one
}

TEST(DwmWindowsLifetime, AVanishedWindowLeavesTheGridAndItsCellIsDead) {
    Picker p;
    p.start(titled(3));
    // Copied rather than referenced, because DropWindow removes this entry from the list.
    const CellRect gone = p.model.Thumbs().at(1).Cell;
    p.model.DropWindow(101);
    EXPECT_EQ(p.model.Thumbs().size(), 3u);
    EXPECT_EQ(p.renderer.opacityOf(101), -1);
    // Index 1 now holds window 102, still in its old place on the second row. Dropping a window
    // shortens the list but doesn't lay out the grid again.
    EXPECT_EQ(p.model.Thumbs().at(1).Cell, (CellRect{5, 540, 950, 1080})); // the others stay put
    EXPECT_EQ(p.model.FormMouseUp(DwmWindowsModel::Button::Left, gone.left + 10, 10), std::nullopt);
}

} // namespace
} // namespace vimbra
