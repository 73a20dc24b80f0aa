// The capture editor at 3840 x 2160, on the offscreen platform (a 4K screen, screen-4k.json):
// from the capture taken to the editor shown, one pointer move drawn while a rectangle, an
// arrow or a pixelate area is dragged over it, pixelate of the whole picture, and Done to the
// edited picture handed back.
#include "editor/EditorCanvas.h"
#include "editor/EditorWindow.h"
#include "editor/Pixelate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace vimbra::editor;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

QImage Capture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
    }
    return image;
}

const QImage& TheCapture() {
    static const QImage capture = Capture();
    return capture;
}

void Send(EditorCanvas& canvas, QEvent::Type type, QPointF device) {
    const QPointF at = device / canvas.devicePixelRatioF() * canvas.zoom();
    QMouseEvent e(type, at, canvas.mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&canvas, &e);
}

// From the picture taken to the editor's window drawn on the screen.
void BM_EditorShown(benchmark::State& state) {
    for (auto _ : state) {
        EditorWindow window(TheCapture(), {});
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::abort();
        QCoreApplication::processEvents(); // the first paint
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pointer move of a drag with the tool, drawn: the move handled and the view painted.
void BM_PointerMove(benchmark::State& state) {
    const Qt::Key key = static_cast<Qt::Key>(state.range(0));
    EditorWindow window(TheCapture(), {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::abort();
    QCoreApplication::processEvents();
    EditorCanvas& canvas = window.canvas();
    QTest::keyClick(&canvas, key);
    Send(canvas, QEvent::MouseButtonPress, {400, 300});
    std::int64_t i = 0;
    for (auto _ : state) {
        // Back and forth over about 2900 x 1500 pixels, 3 right and 2 down a step.
        const int k = static_cast<int>(i++ % 128);
        const int t = k < 64 ? k : 127 - k;
        // As the view's move handler does, with the part it asks to draw painted at once.
        const QPointF at(3200 + 3 * t, 1700 + 2 * t);
        canvas.repaint(canvas.toView(window.session().move(at)));
    }
    Send(canvas, QEvent::MouseButtonRelease, {3200, 1700});
}
BENCHMARK(BM_PointerMove)
    ->Arg(Qt::Key_R)
    ->Arg(Qt::Key_A)
    ->Arg(Qt::Key_X)
    ->ArgName("key")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PixelateWhole(benchmark::State& state) {
    QImage target = TheCapture().copy();
    for (auto _ : state)
        PixelateArea(TheCapture(), target, TheCapture().rect());
}
BENCHMARK(BM_PixelateWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// Done with a rectangle, an arrow, a number and a pixelated area: the picture handed back.
void BM_DoneToHandOver(benchmark::State& state) {
    EditDocument document(TheCapture());
    Mark rect;
    rect.kind = Tool::Rectangle;
    rect.colour = Qt::red;
    rect.a = {100.5, 100.5};
    rect.b = {1900.5, 1000.5};
    document.addMark(rect);
    Mark arrow = rect;
    arrow.kind = Tool::Arrow;
    arrow.b = {3000.5, 2000.5};
    document.addMark(arrow);
    Mark number = rect;
    number.kind = Tool::Number;
    document.addMark(number);
    Mark hide;
    hide.kind = Tool::Pixelate;
    hide.area = QRect(2000, 200, 1200, 600);
    document.addMark(hide);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.render());
}
BENCHMARK(BM_DoneToHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VIMBRA_BENCH_SCREENS);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TheCapture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
