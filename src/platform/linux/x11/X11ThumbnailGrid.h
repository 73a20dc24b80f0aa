#pragma once
// The live window pictures of the picker, shared by the two halves of their implementation: the
// X resources behind each window (X11Thumbnails.cpp) and the drawing of the grid
// (X11ThumbnailDrawing.cpp). Only those two files include this.
#include "platform/ThumbnailRenderer.h"
#include "platform/linux/x11/XcbSupport.h"

#include <QGuiApplication>
#include <QObject>
#include <QPainter>
#include <QRegion>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/xcb_renderutil.h>

namespace vimbra::x11thumbnails {

inline constexpr int DamageFrameMs = 16; // at most one redraw per frame while windows change

struct Source {
    enum class Kind { Live, Snapshot, Icon };
    xcb_window_t client = XCB_WINDOW_NONE; // the window as listed, or the root
    xcb_window_t frame = XCB_WINDOW_NONE;  // the window drawn (Live only)
    Kind kind = Kind::Icon;
    xcb_pixmap_t pixmap = XCB_PIXMAP_NONE; // the named window pixmap, or our copy of the root
    xcb_render_pictformat_t format = 0;
    QSize size;
    xcb_damage_damage_t damage = XCB_NONE;
    QImage icon;
    QString title;
    bool pending = true; // registered, not yet looked at: set up with the others in one go
    bool gone = false;
};

struct Thumb {
    std::shared_ptr<Source> source;
    xcb_render_picture_t picture = XCB_NONE;
    xcb_pixmap_t iconPixmap = XCB_PIXMAP_NONE;
    QSize pictureFor;
    // The picture scaled to the cell once per change of the window, so that a change of
    // opacity only blends it again.
    xcb_pixmap_t cache = XCB_PIXMAP_NONE;
    xcb_render_picture_t cachePicture = XCB_NONE;
    bool cacheValid = false;
    QSize cacheSize;
    bool scaled = false; // the window's size differs from the cell's
    int drawnOpacity = -1;
    QRect dest;
    std::uint8_t opacity = 0;
    bool placed = false;
};

inline xcb_render_fixed_t fixed(double v) {
    return static_cast<xcb_render_fixed_t>(v * 65536.0);
}

class X11Thumbnails final : public QObject, public ThumbnailRenderer {
public:
    ~X11Thumbnails() override;
    bool init(xcb_window_t target, QSize size);

    ThumbId registerThumbnail(NativeWindow source) override;
    void updateThumbnail(ThumbId id, const QRect& dest, std::uint8_t opacity) override;
    void unregisterThumbnail(ThumbId id) override;

    void paintNow();
    int frames() const { return frames_; }

private:
    void prepare();
    std::vector<xcb_window_t> framesOf(const std::vector<xcb_window_t>& windows);
    void makeLive(Source& s, xcb_window_t frame, xcb_visualid_t visual, QSize size);
    void makeSnapshot(Source& s);
    void makeIcon(Source& s);
    void releaseSource(Source& s);
    void sourceGone(const std::shared_ptr<Source>& s);
    void dropPicture(Thumb& t);
    bool ensurePicture(Thumb& t);
    xcb_render_picture_t cached(Thumb& t);
    void uploadIcon(Thumb& t);
    void drawThumb(Thumb& t, const QRect& area);
    void markDirty(const QRect& r, int delayMs);
    void drain();
    void handleError(const xcb_generic_error_t& e);
    xcb_render_picture_t maskFor(std::uint8_t opacity);
    xcb_window_t desktopTypeWindow();
    std::shared_ptr<Source> sourceByWindow(xcb_window_t w);
    xcb_render_pictformat_t visualFormat(xcb_visualid_t visual);

    xcb::Connection conn_;
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::optional<xcb::Atoms> atoms_;
    const xcb_render_query_pict_formats_reply_t* formats_ = nullptr; // owned by render-util
    std::uint8_t damageEvent_ = 0;
    xcb_window_t canvas_ = XCB_WINDOW_NONE;
    xcb_pixmap_t back_ = XCB_PIXMAP_NONE;
    xcb_render_picture_t backPicture_ = XCB_NONE;
    xcb_render_picture_t canvasPicture_ = XCB_NONE;
    QSize size_;
    std::map<ThumbId, Thumb> thumbs_; // registration order is drawing order
    std::map<xcb_window_t, std::shared_ptr<Source>> sources_;
    std::map<std::uint8_t, xcb_render_picture_t> masks_;
    QRegion dirty_;
    QTimer paintTimer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    ThumbId next_ = 1;
    int frames_ = 0;
    bool dead_ = false;
};

} // namespace vimbra::x11thumbnails
