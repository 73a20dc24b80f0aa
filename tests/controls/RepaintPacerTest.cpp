#include "controls/RepaintPacer.h"
#include "controls/ProgressBarVista.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vimbra {
namespace {

class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Within one frame a second request is held back, and the held paint still comes.
TEST(RepaintPacer, HoldsRequestsWithinAFrameAndPaintsThemLater) {
    QWidget window;
    window.resize(200, 100);
    auto* child = new CountingWidget(&window);
    child->setGeometry(0, 0, 100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    new RepaintPacer(&window, 2000);

    const int before = child->paints;
    child->update();
    QTRY_VERIFY_WITH_TIMEOUT(child->paints > before, 5000); // the first request passes
    const int afterFirst = child->paints;

    child->update();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(child->paints, afterFirst); // held: the last paint was less than a frame ago
    QTRY_VERIFY_WITH_TIMEOUT(child->paints > afterFirst, 10000); // and not lost
}

TEST(ProgressBarVista, SetProgressMovesTheBarAndKeepsItPaintable) {
    TProgressBarVista bar;
    bar.setProgress(200, 50);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_TRUE(bar.updatesEnabled());
}

} // namespace
} // namespace vimbra
