#include "controls/FormPlacement.h"

#include "platform/PreferenceStore.h"

#include <QGuiApplication>
#include <QScreen>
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
} // namespace

bool RestorePlacement(QWidget& window, const PreferenceStore& store, const QString& name) {
    const auto left = store.intValue(Key(name, "Left"));
    const auto top = store.intValue(Key(name, "Top"));
    if (!left || !top)
        return false;
    // Keep the window reachable: a position stored on a screen that is gone is not used.
    if (!OnSomeScreen(*left, *top, window.frameGeometry().size()))
        return false;
    window.move(*left, *top);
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
