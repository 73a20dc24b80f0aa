#pragma once
// A scripted desktop for the window picker: a window list, a desktop window, and a renderer that
// records what it was asked to draw.
#include "platform/DesktopWindows.h"
#include "platform/ThumbnailRenderer.h"

#include <QRect>
#include <map>
#include <set>
#include <vector>

namespace vimbra::fake {

class FakeDesktopWindows;

class FakeThumbnailRenderer final : public ThumbnailRenderer {
public:
    struct Registered {
        NativeWindow source = 0;
        QRect dest;
        int opacity = -1; // -1 until placed
        int updates = 0;
    };
    std::map<ThumbId, Registered> live; // registered and not yet unregistered
    std::vector<NativeWindow> registeredSources;
    std::set<NativeWindow> failing; // windows whose registration fails
    int unregisterCount = 0;

    explicit FakeThumbnailRenderer(FakeDesktopWindows* desktop = nullptr) : desktop_(desktop) {}
    ~FakeThumbnailRenderer() override;
    ThumbId registerThumbnail(NativeWindow source) override;
    void updateThumbnail(ThumbId id, const QRect& dest, std::uint8_t opacity) override;
    void unregisterThumbnail(ThumbId id) override;
    // The opacity of the window's live picture; -1 when none is registered.
    int opacityOf(NativeWindow source) const;

private:
    FakeDesktopWindows* desktop_;
    ThumbId next_ = 1;
};

class FakeDesktopWindows final : public DesktopWindows {
public:
    std::vector<TaskbarWindow> windows;
    NativeWindow desktop = 1;
    std::vector<NativeWindow> activated;
    std::vector<std::pair<QWidget*, bool>> keptAbove;
    NativeWindow lastExcluded = 0;
    FakeThumbnailRenderer* renderer = nullptr; // the last one created while it lives
    // Pictures still registered when the last renderer was released; -1 while none was.
    int liveWhenReleased = -1;

    std::vector<TaskbarWindow> taskbarWindows(NativeWindow exclude) override;
    NativeWindow desktopWindow() override { return desktop; }
    void activate(NativeWindow window) override { activated.push_back(window); }
    void keepAbove(QWidget* window, bool above) override { keptAbove.emplace_back(window, above); }
    // The primary screen as the toolkit has it.
    QSize coverPrimaryMonitor(QWidget* window) override;
    std::unique_ptr<ThumbnailRenderer> createThumbnails(QWidget* target) override;
};

} // namespace vimbra::fake
