#include "controls/FormPlacement.h"

#include "platform/PreferenceStore.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace vimbra {

namespace {
QString Key(const QString& name, const char* property) {
    return name + QLatin1Char('_') + QLatin1String(property);
}

// Whether a window of the given size at (left, top) overlaps some screen. The stored values may
// be anything up to the integer limits, so the edges are worked out in 64 bits.
bool OnSomeScreen(std::int64_t left, std::int64_t top, const QSize& size) {
    if (size.isEmpty())
        return false;
    const std::int64_t right = left + size.width();
    const std::int64_t bottom = top + size.height();
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) {
        const QRect g = s->geometry();
        return left < std::int64_t{g.x()} + g.width() && right > g.x() &&
               top < std::int64_t{g.y()} + g.height() && bottom > g.y();
    });
}

// How much of the title bar's width must lie on one screen: room for its buttons and a place to
// take hold of it.
constexpr int kTitleBarGrip = 100;

// wanted when the title bar (the top titleBar pixels of the frame) lies whole within the screens'
// work areas, even across two of them, or when its full height and at least kTitleBarGrip pixels
// of its width (all of it, for a narrower window) lie within one screen's work area. Otherwise
// the nearest position at which they do.
QPoint TitleBarOnScreen(const QPoint& wanted, const QSize& size, int titleBar) {
    const int strip = std::min(titleBar, size.height());
    QRegion work;
    for (const QScreen* s : QGuiApplication::screens())
        work += s->availableGeometry();
    if (QRegion(QRect(wanted, QSize(size.width(), strip))).subtracted(work).isEmpty())
        return wanted;
    const int grip = std::min(kTitleBarGrip, size.width());
    QPoint best = wanted;
    std::int64_t bestDistance = -1;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect area = s->availableGeometry();
        if (area.isEmpty())
            continue;
        // Where the window's top-left corner may go on this screen.
        const int minLeft = area.x() - (size.width() - grip);
        const int maxLeft = area.x() + std::max(0, area.width() - grip);
        const int maxTop = area.y() + std::max(0, area.height() - strip);
        const QPoint p(std::clamp(wanted.x(), minLeft, maxLeft),
                       std::clamp(wanted.y(), area.y(), maxTop));
        const std::int64_t dx = std::int64_t{p.x()} - wanted.x();
        const std::int64_t dy = std::int64_t{p.y()} - wanted.y();
        const std::int64_t distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace

bool RestorePlacement(QWidget& window, const PreferenceStore& store, const QString& name) {
    const auto left = store.intValue(Key(name, "Left"));
    const auto top = store.intValue(Key(name, "Top"));
    if (!left || !top)
        return false;
    // Keep the window reachable: a position stored on a screen that is gone is not used.
    const QSize size = window.frameGeometry().size();
    if (!OnSomeScreen(*left, *top, size))
        return false;
    // Overlapping is not enough to be moved back: the title bar has to be on a screen.
    const int frameTop = window.geometry().y() - window.frameGeometry().y();
    const int titleBar = std::max(
        frameTop, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    window.move(TitleBarOnScreen(QPoint(*left, *top), size, titleBar));
    return true;
}

void SavePlacement(const QWidget& window, PreferenceStore& store, const QString& name) {
    store.setInt(Key(name, "Left"), window.x());
    store.setInt(Key(name, "Top"), window.y());
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect r(QPoint(0, 0), window.frameGeometry().size());
    r.moveCenter(screen->availableGeometry().center());
    window.move(r.topLeft());
}

} // namespace vimbra
