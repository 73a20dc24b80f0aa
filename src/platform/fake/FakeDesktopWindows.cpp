#include "platform/fake/FakeDesktopWindows.h"

#include "platform/DevicePixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vimbra::fake {

ThumbId FakeThumbnailRenderer::registerThumbnail(NativeWindow source) {
    registeredSources.push_back(source);
    if (failing.count(source) != 0)
        return 0;
    const ThumbId id = next_++;
    live[id].source = source;
    return id;
}

void FakeThumbnailRenderer::updateThumbnail(ThumbId id, const QRect& dest, std::uint8_t opacity) {
    const auto it = live.find(id);
    if (it == live.end())
        return;
    it->second.dest = dest;
    it->second.opacity = opacity;
    ++it->second.updates;
}

void FakeThumbnailRenderer::unregisterThumbnail(ThumbId id) {
    ++unregisterCount;
    live.erase(id);
}

int FakeThumbnailRenderer::opacityOf(NativeWindow source) const {
    for (const auto& [id, r] : live)
        if (r.source == source)
            return r.opacity;
    return -1;
}

FakeThumbnailRenderer::~FakeThumbnailRenderer() {
    if (desktop_ == nullptr)
        return;
    desktop_->liveWhenReleased = static_cast<int>(live.size());
    if (desktop_->renderer == this)
        desktop_->renderer = nullptr;
}

std::vector<TaskbarWindow> FakeDesktopWindows::taskbarWindows(NativeWindow exclude) {
    lastExcluded = exclude;
    return windows;
}

QSize FakeDesktopWindows::coverPrimaryMonitor(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    (void)window->winId(); // made on its monitor, at its scale
    return DevicePixelSize(window->size(), window->devicePixelRatioF());
}

std::unique_ptr<ThumbnailRenderer> FakeDesktopWindows::createThumbnails(QWidget*) {
    auto r = std::make_unique<FakeThumbnailRenderer>(this);
    renderer = r.get();
    return r;
}

} // namespace vimbra::fake
