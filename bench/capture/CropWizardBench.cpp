// One drag step of the area selection at 3840 x 2160 against a repaint of the whole picture,
// on the offscreen platform: both paint the same window into its backing store.
#include "capture/TCropWizardFS.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>

// Heap use while a step runs, of Qt and of our code alike: how many allocations and the
// largest one. The program's own malloc stands in for the C library's everywhere.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<std::size_t> gLargest{0};

void Count(std::size_t size) {
    if (!gCounting.load(std::memory_order_relaxed))
        return;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t largest = gLargest.load(std::memory_order_relaxed);
    while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
    }
}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Count(size);
    return __libc_realloc(p, size);
}
}

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr QPoint kPress(900, 500);

QImage Screenshot() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
    }
    return image;
}

// A window shown over the whole picture with a drag under way from kPress.
struct Dragging {
    QImage screenshot = Screenshot();
    vimbra::TCropWizardFS window{screenshot};
    QWidget* image = nullptr;

    Dragging() {
        window.prepare(QRect(0, 0, kWidth, kHeight), false);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::abort();
        image = window.image1();
        send(QEvent::MouseButtonPress, kPress);
    }
    void send(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(image, &event);
    }
};

// Made in main, after the application and before the benchmarks, and gone before the
// application is.
Dragging* gDragging = nullptr;

Dragging& Window() {
    return *gDragging;
}

// The mouse at step i of a drag that goes 3 pixels right and 2 down per event and back, over a
// selection of about 1900 x 1100 pixels.
QPoint MouseAt(std::int64_t i) {
    const int k = static_cast<int>(i % 128);
    const int t = k < 64 ? k : 127 - k;
    return QPoint(2800 + 3 * t, 1600 + 2 * t);
}

void BM_DragStep(benchmark::State& state) {
    Dragging& d = Window();
    std::int64_t i = 0;
    d.send(QEvent::MouseMove, MouseAt(i++));
    gAllocations = 0;
    gLargest = 0;
    for (auto _ : state) {
        gCounting = true;
        d.send(QEvent::MouseMove, MouseAt(i++)); // the handler repaints at once
        gCounting = false;
    }
    state.counters["allocs/step"] =
        static_cast<double>(gAllocations.load()) / static_cast<double>(state.iterations());
    state.counters["largest_alloc_B"] = static_cast<double>(gLargest.load());
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// What every step cost when the whole picture was redrawn: the lightened picture, the
// inverted selection and the size text over all 3840 x 2160 pixels.
void BM_FullRepaint(benchmark::State& state) {
    Dragging& d = Window();
    d.send(QEvent::MouseMove, MouseAt(5));
    for (auto _ : state)
        d.image->repaint();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto dragging = std::make_unique<Dragging>();
    gDragging = dragging.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
