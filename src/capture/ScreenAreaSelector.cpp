#include "capture/ScreenAreaSelector.h"

#include "capture/TCropWizardFS.h"
#include "platform/ScreenFrameLayout.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <vector>

namespace vimbra {

QImage ScreenAreaSelector::selectArea(const QImage& screenshot, const QRect& /*captureRect*/,
                                      bool primaryMonitorOnly, QWidget* /*owner*/) {
    if (screenshot.isNull())
        return {};
    // The screenshot is the primary screen's part alone when only that is captured.
    QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> places;
    if (primaryMonitorOnly || screens.size() <= 1) {
        screens = {QGuiApplication::primaryScreen()};
        places = {screenshot.rect()};
    } else {
        QList<LogicalScreen> logical;
        for (const QScreen* s : screens)
            logical << LogicalScreen{s->geometry(), s->devicePixelRatio()};
        places = FramePlaces(logical, screenshot.size());
    }

    // Without a parent: the main window is hidden while the screen is captured, and a window
    // tied to a hidden one may not be shown at all.
    std::vector<std::unique_ptr<TCropWizardFS>> windows;
    QEventLoop loop;
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i] == nullptr || places.value(i).isEmpty())
            continue;
        auto window = std::make_unique<TCropWizardFS>(screenshot.copy(places[i]));
        window->coverScreen(screens[i]);
        QObject::connect(window.get(), &QDialog::finished, &loop, &QEventLoop::quit);
        windows.push_back(std::move(window));
    }
    if (windows.empty())
        return {};
    for (const auto& window : windows)
        window->showFullScreen();
    loop.exec();

    QImage chosen;
    for (const auto& window : windows) {
        if (!window->result().isNull() && chosen.isNull())
            chosen = window->result();
        if (window->isVisible())
            window->reject();
    }
    return chosen;
}

} // namespace vimbra
