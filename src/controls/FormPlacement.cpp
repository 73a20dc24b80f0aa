#include "controls/FormPlacement.h"

#include "platform/PreferenceStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vimbra {

namespace {
QString Key(const QString& name, const char* property) {
    return name + QLatin1Char('_') + QLatin1String(property);
}

bool OnSomeScreen(const QRect& r) {
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&r](const QScreen* s) { return s->geometry().intersects(r); });
}
} // namespace

bool RestorePlacement(QWidget& window, const PreferenceStore& store, const QString& name) {
    const auto left = store.intValue(Key(name, "Left"));
    const auto top = store.intValue(Key(name, "Top"));
    if (!left || !top)
        return false;
    const QPoint at(*left, *top);
    // Keep the window reachable: a position stored on a screen that is gone is not used.
    if (!OnSomeScreen(QRect(at, window.frameGeometry().size())))
        return false;
    window.move(at);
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
