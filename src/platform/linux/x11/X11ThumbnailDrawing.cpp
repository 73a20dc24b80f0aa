#include "platform/linux/x11/X11ThumbnailGrid.h"

// Drawing the grid: each window's picture scaled into its cell once per change, blended with its
// opacity into the back buffer, and the changed parts copied to the canvas at most once a frame.
namespace vimbra::x11thumbnails {

void X11Thumbnails::dropPicture(Thumb& t) {
    if (t.picture != XCB_NONE)
        xcb_render_free_picture(c_, t.picture);
    if (t.iconPixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c_, t.iconPixmap);
    if (t.cachePicture != XCB_NONE)
        xcb_render_free_picture(c_, t.cachePicture);
    if (t.cache != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c_, t.cache);
    t.picture = XCB_NONE;
    t.iconPixmap = XCB_PIXMAP_NONE;
    t.cache = XCB_PIXMAP_NONE;
    t.cachePicture = XCB_NONE;
    t.cacheValid = false;
    t.pictureFor = QSize();
}

void X11Thumbnails::updateThumbnail(ThumbId id, const QRect& dest, std::uint8_t opacity) {
    const auto it = thumbs_.find(id);
    if (it == thumbs_.end())
        return;
    Thumb& t = it->second;
    if (t.placed && t.dest == dest && t.opacity == opacity)
        return;
    if (t.placed)
        markDirty(t.dest, 0);
    t.dest = dest;
    t.opacity = opacity;
    t.placed = true;
    markDirty(dest, 0);
}

void X11Thumbnails::unregisterThumbnail(ThumbId id) {
    const auto it = thumbs_.find(id);
    if (it == thumbs_.end())
        return;
    Thumb& t = it->second;
    if (t.placed)
        markDirty(t.dest, 0);
    dropPicture(t);
    const std::shared_ptr<Source> s = t.source;
    thumbs_.erase(it);
    if (s.use_count() == 2) { // only sources_ holds it now
        releaseSource(*s);
        sources_.erase(s->client);
    }
    xcb_flush(c_);
}

void X11Thumbnails::markDirty(const QRect& r, int delayMs) {
    dirty_ += r & QRect(QPoint(0, 0), size_);
    if (!paintTimer_.isActive() || (delayMs == 0 && paintTimer_.remainingTime() > 0))
        paintTimer_.start(delayMs);
}

bool X11Thumbnails::ensurePicture(Thumb& t) {
    Source& s = *t.source;
    if (s.gone || s.pending || t.dest.isEmpty() ||
        (s.kind != Source::Kind::Icon && s.pixmap == XCB_PIXMAP_NONE))
        return false;
    if (t.picture != XCB_NONE && t.pictureFor == t.dest.size())
        return true;
    if (s.kind == Source::Kind::Icon) {
        dropPicture(t);
        uploadIcon(t);
        return t.picture != XCB_NONE;
    }
    if (t.picture == XCB_NONE) {
        t.picture = xcb_generate_id(c_);
        xcb_render_create_picture(c_, t.picture, s.pixmap, s.format, 0, nullptr);
    }
    // Scale the whole window into the cell: cell coordinates map back onto the window's. At the
    // window's own size the picture is copied as it is (the fast way).
    const bool scaled = s.size != t.dest.size();
    const double sx = static_cast<double>(s.size.width()) / t.dest.width();
    const double sy = static_cast<double>(s.size.height()) / t.dest.height();
    const xcb_render_transform_t scale{fixed(sx), 0, 0, 0, fixed(sy), 0, 0, 0, fixed(1)};
    xcb_render_set_picture_transform(c_, t.picture, scale);
    const std::string_view filter = scaled ? "good" : "nearest";
    xcb_render_set_picture_filter(c_, t.picture, static_cast<std::uint16_t>(filter.size()),
                                  filter.data(), 0, nullptr);
    t.pictureFor = t.dest.size();
    t.scaled = scaled;
    return true;
}

void X11Thumbnails::uploadIcon(Thumb& t) {
    // A minimised window: its icon and title, drawn once for the cell's size.
    const Source& s = *t.source;
    const xcb_render_pictforminfo_t* argb =
        xcb_render_util_find_standard_format(formats_, XCB_PICT_STANDARD_ARGB_32);
    const xcb_setup_t* setup = xcb_get_setup(c_);
    if (argb == nullptr || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return;
    QImage cell(t.dest.size(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        QPainter p(&cell);
        const int side = std::min({96, cell.width() / 2, cell.height() / 2});
        const QRect iconRect((cell.width() - side) / 2, (cell.height() - side) / 2 - side / 4, side,
                             side);
        if (!s.icon.isNull())
            p.drawImage(iconRect, s.icon);
        p.setPen(Qt::white);
        const QRect textRect(4, iconRect.bottom() + 8, cell.width() - 8, cell.height() / 4);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(s.title, Qt::ElideRight, textRect.width()));
    }
    t.iconPixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 32, t.iconPixmap, screen_->root, static_cast<std::uint16_t>(cell.width()),
                      static_cast<std::uint16_t>(cell.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, t.iconPixmap, 0, nullptr);
    const std::size_t rowBytes = static_cast<std::size_t>(cell.width()) * 4;
    const std::size_t maxBytes =
        static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4 - 64;
    const int band = std::max(1, static_cast<int>(maxBytes / rowBytes));
    for (int y = 0; y < cell.height(); y += band) {
        const int rows = std::min(band, cell.height() - y);
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, t.iconPixmap, gc,
                      static_cast<std::uint16_t>(cell.width()), static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(y), 0, 32,
                      static_cast<std::uint32_t>(rowBytes * rows), cell.constScanLine(y));
    }
    xcb_free_gc(c_, gc);
    t.picture = xcb_generate_id(c_);
    xcb_render_create_picture(c_, t.picture, t.iconPixmap, argb->id, 0, nullptr);
    t.pictureFor = t.dest.size();
}

xcb_render_picture_t X11Thumbnails::maskFor(std::uint8_t opacity) {
    auto& mask = masks_[opacity];
    if (mask == XCB_NONE) {
        mask = xcb_generate_id(c_);
        const auto alpha = static_cast<std::uint16_t>(opacity * 257);
        xcb_render_create_solid_fill(c_, mask, xcb_render_color_t{0, 0, 0, alpha});
    }
    return mask;
}

xcb_render_picture_t X11Thumbnails::cached(Thumb& t) {
    if (t.cache != XCB_PIXMAP_NONE && t.cacheSize != t.dest.size()) {
        xcb_render_free_picture(c_, t.cachePicture);
        xcb_free_pixmap(c_, t.cache);
        t.cache = XCB_PIXMAP_NONE;
        t.cachePicture = XCB_NONE;
    }
    const auto w = static_cast<std::uint16_t>(t.dest.width());
    const auto h = static_cast<std::uint16_t>(t.dest.height());
    if (t.cache == XCB_PIXMAP_NONE) {
        const xcb_render_pictforminfo_t* argb =
            xcb_render_util_find_standard_format(formats_, XCB_PICT_STANDARD_ARGB_32);
        if (argb == nullptr)
            return XCB_NONE;
        t.cache = xcb_generate_id(c_);
        xcb_create_pixmap(c_, 32, t.cache, screen_->root, w, h);
        t.cachePicture = xcb_generate_id(c_);
        xcb_render_create_picture(c_, t.cachePicture, t.cache, argb->id, 0, nullptr);
        t.cacheSize = t.dest.size();
        t.cacheValid = false;
    }
    if (!t.cacheValid) {
        xcb_render_composite(c_, XCB_RENDER_PICT_OP_SRC, t.picture, XCB_NONE, t.cachePicture, 0, 0,
                             0, 0, 0, 0, w, h);
        t.cacheValid = true;
    }
    return t.cachePicture;
}

void X11Thumbnails::drawThumb(Thumb& t, const QRect& area) {
    const QRect r = t.dest & area;
    if (r.isEmpty() || t.opacity == 0 || !ensurePicture(t))
        return;
    // A scaled picture is drawn straight from the window while the window changes; once only
    // its opacity changes (the mouse moves) it is kept scaled, so hover only blends it again.
    xcb_render_picture_t picture = t.picture;
    if (t.source->kind != Source::Kind::Icon && t.scaled) {
        const bool opacityOnly = t.drawnOpacity >= 0 && t.drawnOpacity != t.opacity;
        if ((t.cacheValid && t.cacheSize == t.dest.size()) || opacityOnly)
            if (const xcb_render_picture_t c = cached(t); c != XCB_NONE)
                picture = c;
    }
    t.drawnOpacity = t.opacity;
    xcb_render_composite(
        c_, XCB_RENDER_PICT_OP_OVER, picture, t.opacity == 255 ? XCB_NONE : maskFor(t.opacity),
        backPicture_, static_cast<std::int16_t>(r.x() - t.dest.x()),
        static_cast<std::int16_t>(r.y() - t.dest.y()), 0, 0, static_cast<std::int16_t>(r.x()),
        static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
        static_cast<std::uint16_t>(r.height()));
}

void X11Thumbnails::paintNow() {
    paintTimer_.stop();
    if (dead_)
        return;
    prepare();
    drain();
    if (dead_ || dirty_.isEmpty())
        return;
    const QRegion region = dirty_;
    dirty_ = QRegion();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                         static_cast<std::uint16_t>(r.width()),
                         static_cast<std::uint16_t>(r.height())});
    xcb_render_fill_rectangles(c_, XCB_RENDER_PICT_OP_SRC, backPicture_,
                               xcb_render_color_t{0, 0, 0, 0xffff},
                               static_cast<std::uint32_t>(rects.size()), rects.data());
    for (const QRect& r : region)
        for (auto& [id, t] : thumbs_)
            if (t.placed)
                drawThumb(t, r);
    for (const QRect& r : region)
        xcb_render_composite(c_, XCB_RENDER_PICT_OP_SRC, backPicture_, XCB_NONE, canvasPicture_,
                             static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()), 0,
                             0, static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                             static_cast<std::uint16_t>(r.width()),
                             static_cast<std::uint16_t>(r.height()));
    xcb::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    ++frames_;
    drain();
}

} // namespace vimbra::x11thumbnails
