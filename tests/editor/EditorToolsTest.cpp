#include "EditorFixture.h"

#include "editor/MarkPainter.h"
#include "editor/Pixelate.h"

#include <QAbstractButton>

namespace vimbra::editor::test {
namespace {

const QRgb kRed = qRgb(0xe5, 0x1c, 0x23);

class EditorTools : public EditorFixture {};

TEST_F(EditorTools, EachDrawnMarkLandsWhereItWasDrawnAndNowhereElse) {
    // A drag from (20, 20) to (80, 60) by way of (50, 20), then a pixel that lies on the mark.
    const struct Case {
        Qt::Key key;
        Tool tool;
        QPoint on; // a picture pixel the mark covers
    } cases[] = {
        {Qt::Key_R, Tool::Rectangle, {50, 20}}, // its top edge
        {Qt::Key_E, Tool::Ellipse, {50, 20}},   // its top
        {Qt::Key_L, Tool::Line, {50, 40}},      // its middle
        {Qt::Key_A, Tool::Arrow, {40, 33}},     // on the shaft
        {Qt::Key_A, Tool::Arrow, {77, 58}},     // in the head
        {Qt::Key_P, Tool::Pen, {35, 20}},       // on the first stretch of the stroke
        {Qt::Key_N, Tool::Number, {10, 20}},    // the circle, beside the figure, of a click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InfoOf(c.tool).name);
        open();
        key(c.key);
        EXPECT_TRUE(window->toolButton(c.tool)->isChecked());
        if (c.tool == Tool::Number)
            click({20, 20});
        else
            drag({{20, 20}, {50, 20}, {80, 60}});
        ASSERT_EQ(doc().marks().size(), 1);
        const Mark mark = doc().marks().front();
        EXPECT_EQ(mark.kind, c.tool);
        const QImage out = done();
        ASSERT_EQ(out.size(), fixture.size());
        EXPECT_EQ(out.pixel(c.on), kRed);
        EXPECT_EQ(ChangedOutside(out, fixture, mark.bounds()), 0);
        // The capture itself is not touched until Done, and Done draws nothing twice.
        EXPECT_EQ(doc().capture(), fixture);
    }
}

TEST_F(EditorTools, HighlighterMultipliesTextMarksAndNumbersCount) {
    open();
    key(Qt::Key_H);
    drag({{10, 30}, {60, 30}});
    key(Qt::Key_T);
    click({20, 50});
    for (const char* k : {"H", "i"})
        QTest::keyClicks(&canvas(), QString::fromLatin1(k));
    key(Qt::Key_Return);
    key(Qt::Key_N);
    click({90, 20});
    click({100, 60});
    click({90, 80});
    ASSERT_EQ(doc().marks().size(), 5);
    EXPECT_EQ(doc().marks()[1].text, QStringLiteral("Hi"));
    QVector<int> numbers;
    for (const Mark& m : doc().marks())
        if (m.kind == Tool::Number)
            numbers << m.number;
    EXPECT_EQ(numbers, (QVector<int>{1, 2, 3}));
    // Undone, the third number comes again as 3.
    key(Qt::Key_Z, Qt::ControlModifier);
    click({90, 80});
    EXPECT_EQ(doc().marks().back().number, 3);

    const QImage out = done();
    const QRgb under = fixture.pixel(30, 30);
    const QRgb marked = out.pixel(30, 30);
    EXPECT_NEAR(qRed(marked), qRed(under) * 0xe5 / 255, 2);
    EXPECT_NEAR(qGreen(marked), qGreen(under) * 0x1c / 255, 2);
    EXPECT_NEAR(qBlue(marked), qBlue(under) * 0x23 / 255, 2);
    // The text's pixels, in its colour, and nothing outside the marks changed.
    const QRect text = doc().marks()[1].bounds();
    int red = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            red += out.pixel(x, y) == kRed;
    EXPECT_GT(red, 5);
    QRegion marks;
    for (const Mark& m : doc().marks())
        marks += m.bounds();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (!marks.contains(QPoint(x, y))) {
                ASSERT_EQ(out.pixel(x, y), fixture.pixel(x, y)) << x << "," << y;
            }
}

TEST_F(EditorTools, PixelateLeavesUniformBlocksOfTheirOwnColoursExactlyOverTheArea) {
    open(Fixture(200, 150));
    key(Qt::Key_X);
    drag({{150, 120}, {90, 60}, {13, 17}}); // corners either way round
    ASSERT_EQ(doc().marks().size(), 1);
    const QRect area(13, 17, 137, 103);
    EXPECT_EQ(doc().marks().front().area, area);
    const QImage out = done();
    EXPECT_EQ(ChangedOutside(out, fixture, area), 0);
    EXPECT_TRUE(BlocksAreTheirOwnMeans(out, fixture, area, 12));

    // A large area gets larger blocks; a whole 4K capture is cut into blocks of 80.
    EXPECT_EQ(PixelBlockSize({3840, 2160}), 80);
    EXPECT_EQ(PixelBlockSize({30, 20}), 12);
    EXPECT_EQ(BlockEdges(30, 12), (QVector<int>{0, 15, 30}));
}

TEST_F(EditorTools, BlurChangesOnlyItsAreaAndCropKeepsThePartChosen) {
    open();
    key(Qt::Key_B);
    drag({{10, 10}, {60, 50}});
    key(Qt::Key_R);
    drag({{70, 30}, {100, 70}});
    key(Qt::Key_C);
    drag({{5, 8}, {110, 80}});
    EXPECT_EQ(doc().crop(), QRect(5, 8, 105, 72));
    const QImage out = done();
    ASSERT_EQ(out.size(), QSize(105, 72));
    // Drawn as before the crop, then cut.
    const QImage whole = RenderEdited(doc().capture(), doc().marks(), {});
    EXPECT_EQ(out, whole.copy(5, 8, 105, 72));
    EXPECT_EQ(ChangedOutside(whole, fixture, doc().marks()[0].area | doc().marks()[1].bounds()), 0);
    int blurred = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 60; ++x)
            blurred += whole.pixel(x, y) != fixture.pixel(x, y);
    EXPECT_GT(blurred, 40 * 50 / 2);
}

TEST_F(EditorTools, MarksStayObjectsToSelectMoveChangeAndDeleteWithUndoAndRedoOfEveryStep) {
    open();
    key(Qt::Key_R);
    drag({{20, 20}, {50, 40}});
    key(Qt::Key_L);
    drag({{60, 70}, {100, 70}});
    const QImage both = RenderEdited(doc().capture(), doc().marks(), {});

    key(Qt::Key_V);
    drag({{20, 30}, {30, 35}}); // the rectangle's left edge, moved by (10, 5)
    ASSERT_EQ(doc().selected(), doc().marks()[0].id);
    EXPECT_EQ(doc().marks()[0].a, QPointF(30.5, 25.5));
    key(Qt::Key_BracketRight); // the selected mark gets the new width
    EXPECT_EQ(doc().marks()[0].width, 5);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->toolTip() == QStringLiteral("Colour: blue"))
            b->click();
    EXPECT_EQ(doc().marks()[0].colour, QColor(0x2196f3));
    key(Qt::Key_Delete);
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(doc().marks()[0].kind, Tool::Line);

    // Back step by step: deleted, colour, width, move; then forward again.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(RenderEdited(doc().capture(), doc().marks(), {}), both);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc().marks().isEmpty());
    EXPECT_FALSE(doc().canUndo());
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(doc().canRedo());
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(doc().marks()[0].kind, Tool::Line);
    EXPECT_EQ(done(), RenderEdited(fixture, doc().marks(), {}));
}

TEST_F(EditorTools, CancelAsksOnlyWhenSomethingWasDrawnAndDropsThePicture) {
    open();
    key(Qt::Key_Escape);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QImage());

    open();
    key(Qt::Key_R);
    drag({{10, 10}, {40, 40}});
    dropAnswer = false;
    window->cancelButton()->click();
    EXPECT_EQ(questions, QStringList{EditorWindow::DropQuestion()});
    EXPECT_TRUE(window->isVisible()); // kept, marks and all
    EXPECT_EQ(doc().marks().size(), 1);
    dropAnswer = true;
    key(Qt::Key_Escape);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QImage());
}

TEST_F(EditorTools, EveryToolSaysItsKeyAndTheWindowItsName) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Edit capture"));
    EXPECT_EQ(window->doneButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(window->cancelButton()->text(), QStringLiteral("Cancel"));
    for (const ToolInfo& t : Tools())
        EXPECT_TRUE(window->toolButton(t.tool)->toolTip().endsWith(
            QStringLiteral("(%1)").arg(QChar::fromLatin1(t.key))))
            << t.name;
}

} // namespace
} // namespace vimbra::editor::test
