#include "platform/linux/x11/X11Thumbnails.h"

#include "platform/linux/x11/X11ThumbnailGrid.h"

// The X resources behind each picture: the windows' pixmaps, damage and icons, the canvas, and
// the private connection's events and errors.
namespace vimbra {

namespace x11thumbnails {

X11Thumbnails::~X11Thumbnails() {
    notifier_.reset();
    if (!c_)
        return;
    // Closing the connection releases whatever is left; free what we know of anyway so a
    // server that keeps the connection's resources a moment longer holds nothing of ours.
    for (auto& [id, t] : thumbs_)
        dropPicture(t);
    for (auto& [w, s] : sources_)
        releaseSource(*s);
    for (auto& [o, m] : masks_)
        xcb_render_free_picture(c_, m);
    if (canvas_ != XCB_WINDOW_NONE) {
        xcb_render_free_picture(c_, canvasPicture_);
        xcb_render_free_picture(c_, backPicture_);
        xcb_free_pixmap(c_, back_);
        xcb_destroy_window(c_, canvas_);
    }
    xcb_flush(c_);
    xcb_render_util_disconnect(c_);
}

bool X11Thumbnails::init(xcb_window_t target, QSize size) {
    conn_ = xcb::connect(&screen_);
    if (!conn_)
        return false;
    c_ = conn_.get();
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c_, &xcb_composite_id);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_, &xcb_damage_id);
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c_, &xcb_render_id);
    if (!composite || !composite->present || !damage || !damage->present || !render ||
        !render->present)
        return false;
    // Each extension wants its version asked before use.
    const auto cv = xcb_composite_query_version(c_, 0, 4);
    const auto dv = xcb_damage_query_version(c_, 1, 1);
    const auto rv = xcb_render_query_version(c_, 0, 11);
    xcb::Reply<xcb_composite_query_version_reply_t> cr(
        xcb_composite_query_version_reply(c_, cv, nullptr));
    xcb::Reply<xcb_damage_query_version_reply_t> dr(
        xcb_damage_query_version_reply(c_, dv, nullptr));
    xcb::Reply<xcb_render_query_version_reply_t> rr(
        xcb_render_query_version_reply(c_, rv, nullptr));
    if (!cr || (cr->major_version == 0 && cr->minor_version < 2) || !dr || !rr)
        return false;
    damageEvent_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
    formats_ = xcb_render_util_query_formats(c_);
    if (formats_ == nullptr)
        return false;
    atoms_.emplace(c_);

    // Qt may still hold the target's creation in its own queue: let the server have it first.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t* qt = x11->connection();
        xcb::Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    }
    xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, target), nullptr));
    xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, target), nullptr));
    if (!geometry || !attributes || size.isEmpty())
        return false;
    const xcb_render_pictformat_t format = visualFormat(attributes->visual);
    if (format == 0)
        return false;
    size_ = size;

    // We draw into a child window of the target that covers it: the target's own painting
    // stays underneath, and the mouse and keys still go to the target.
    canvas_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
    const auto w = static_cast<std::uint16_t>(size.width());
    const auto h = static_cast<std::uint16_t>(size.height());
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, canvas_, target, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    back_ = xcb_generate_id(c_);
    xcb_create_pixmap(c_, geometry->depth, back_, canvas_, w, h);
    backPicture_ = xcb_generate_id(c_);
    xcb_render_create_picture(c_, backPicture_, back_, format, 0, nullptr);
    canvasPicture_ = xcb_generate_id(c_);
    xcb_render_create_picture(c_, canvasPicture_, canvas_, format, 0, nullptr);
    xcb_map_window(c_, canvas_);
    xcb::Reply<xcb_generic_error_t> error(xcb_request_check(
        c_, xcb_render_fill_rectangles_checked(c_, XCB_RENDER_PICT_OP_SRC, backPicture_,
                                               xcb_render_color_t{0, 0, 0, 0xffff}, 1,
                                               std::array{xcb_rectangle_t{0, 0, w, h}}.data())));
    if (error)
        return false;

    paintTimer_.setSingleShot(true);
    QObject::connect(&paintTimer_, &QTimer::timeout, this, [this] { paintNow(); });
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    markDirty(QRect(QPoint(0, 0), size_), 0);
    return true;
}

xcb_render_pictformat_t X11Thumbnails::visualFormat(xcb_visualid_t visual) {
    const xcb_render_pictvisual_t* v = xcb_render_util_find_visual_format(formats_, visual);
    return v != nullptr ? v->format : 0;
}

std::shared_ptr<Source> X11Thumbnails::sourceByWindow(xcb_window_t w) {
    for (auto& [client, s] : sources_)
        if (!s->gone && w != XCB_NONE && (s->client == w || s->frame == w || s->pixmap == w))
            return s;
    return nullptr;
}

xcb_window_t X11Thumbnails::desktopTypeWindow() {
    const auto clients = xcb::listProperty(c_, screen_->root, atoms_->clientList, XCB_ATOM_WINDOW);
    std::vector<xcb_get_property_cookie_t> cookies;
    for (std::uint32_t w : clients)
        cookies.push_back(xcb_get_property(c_, 0, w, atoms_->windowType, XCB_ATOM_ATOM, 0, 16));
    xcb_window_t found = XCB_WINDOW_NONE;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        xcb::Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c_, cookies[i], nullptr));
        if (!r || r->format != 32 || found != XCB_WINDOW_NONE)
            continue;
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        for (int k = 0; k < xcb_get_property_value_length(r.get()) / 4; ++k)
            if (types[k] == atoms_->typeDesktop)
                found = clients[i];
    }
    return found;
}

ThumbId X11Thumbnails::registerThumbnail(NativeWindow source) {
    // Nothing is asked of the server here: the windows registered together are looked at
    // together, with their requests sent first and the replies collected after.
    if (dead_ || source == 0)
        return 0;
    const auto client = static_cast<xcb_window_t>(source);
    auto& s = sources_[client];
    if (!s || s->gone) {
        s = std::make_shared<Source>();
        s->client = client;
    }
    const ThumbId id = next_++;
    thumbs_[id].source = s;
    return id;
}

std::vector<xcb_window_t> X11Thumbnails::framesOf(const std::vector<xcb_window_t>& windows) {
    // Walk up to the root's children one level at a time for all windows at once.
    std::vector<xcb_window_t> frames(windows.size(), XCB_WINDOW_NONE);
    std::vector<xcb_window_t> current = windows;
    std::vector<bool> done(windows.size(), false);
    for (int level = 0; level < 8; ++level) {
        std::vector<xcb_query_tree_cookie_t> cookies(windows.size());
        bool any = false;
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (!done[i] && current[i] != XCB_WINDOW_NONE) {
                cookies[i] = xcb_query_tree(c_, current[i]);
                any = true;
            } else {
                done[i] = true;
            }
        if (!any)
            break;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (done[i])
                continue;
            xcb::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, cookies[i], nullptr));
            if (!tree) {
                done[i] = true; // gone
            } else if (tree->parent == screen_->root) {
                frames[i] = current[i];
                done[i] = true;
            } else {
                current[i] = tree->parent;
            }
        }
    }
    return frames;
}

void X11Thumbnails::prepare() {
    std::vector<std::shared_ptr<Source>> pending;
    for (auto& [w, s] : sources_)
        if (s->pending && !s->gone)
            pending.push_back(s);
    if (pending.empty())
        return;
    std::vector<xcb_window_t> starts;
    for (const auto& s : pending)
        starts.push_back(s->client == screen_->root ? desktopTypeWindow() : s->client);
    const std::vector<xcb_window_t> frames = framesOf(starts);
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies(pending.size());
    std::vector<xcb_get_geometry_cookie_t> geometryCookies(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (frames[i] != XCB_WINDOW_NONE) {
            attributeCookies[i] = xcb_get_window_attributes(c_, frames[i]);
            geometryCookies[i] = xcb_get_geometry(c_, frames[i]);
        }
    const std::uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Source& s = *pending[i];
        s.pending = false;
        xcb::Reply<xcb_get_window_attributes_reply_t> attributes;
        xcb::Reply<xcb_get_geometry_reply_t> geometry;
        if (frames[i] != XCB_WINDOW_NONE) {
            attributes.reset(xcb_get_window_attributes_reply(c_, attributeCookies[i], nullptr));
            geometry.reset(xcb_get_geometry_reply(c_, geometryCookies[i], nullptr));
        }
        const bool viewable =
            attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (s.client == screen_->root) {
            if (viewable)
                makeLive(s, frames[i], attributes->visual,
                         QSize(geometry->width + 2 * geometry->border_width,
                               geometry->height + 2 * geometry->border_width));
            else
                makeSnapshot(s);
            continue;
        }
        if (!attributes || !geometry) {
            sourceGone(pending[i]);
            continue;
        }
        xcb_change_window_attributes(c_, s.client, XCB_CW_EVENT_MASK, &watch);
        if (viewable)
            makeLive(s, frames[i], attributes->visual,
                     QSize(geometry->width + 2 * geometry->border_width,
                           geometry->height + 2 * geometry->border_width));
        else
            makeIcon(s); // a minimised window has no picture of its own
    }
    // Errors of the requests above (a window that went meanwhile) arrive as events: drain.
    xcb::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    drain();
}

void X11Thumbnails::makeLive(Source& s, xcb_window_t frame, xcb_visualid_t visual, QSize size) {
    s.format = visualFormat(visual);
    if (s.format == 0) {
        makeIcon(s);
        return;
    }
    // Automatic redirection keeps the window on the screen as before and gives it a pixmap of
    // its own; it ends with our connection at the latest.
    xcb_composite_redirect_window(c_, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    s.kind = Source::Kind::Live;
    s.frame = frame;
    s.pixmap = xcb_generate_id(c_);
    xcb_composite_name_window_pixmap(c_, frame, s.pixmap);
    s.size = size;
    s.damage = xcb_generate_id(c_);
    xcb_damage_create(c_, s.damage, frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    const std::uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, frame, XCB_CW_EVENT_MASK, &watch);
}

void X11Thumbnails::makeSnapshot(Source& s) {
    // No desktop window: the screen as it is before the picker covers it.
    s.kind = Source::Kind::Snapshot;
    s.size = QSize(screen_->width_in_pixels, screen_->height_in_pixels);
    s.format = visualFormat(screen_->root_visual);
    if (s.format == 0)
        return;
    s.pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, s.pixmap, screen_->root, screen_->width_in_pixels,
                      screen_->height_in_pixels);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const std::uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c_, gc, s.pixmap, XCB_GC_SUBWINDOW_MODE, &inferiors);
    xcb_copy_area(c_, screen_->root, s.pixmap, gc, 0, 0, 0, 0, screen_->width_in_pixels,
                  screen_->height_in_pixels);
    xcb_free_gc(c_, gc);
}

void X11Thumbnails::makeIcon(Source& s) {
    s.kind = Source::Kind::Icon;
    s.icon = xcb::readIcon(c_, *atoms_, s.client, 96);
    s.title = xcb::readTitle(c_, *atoms_, s.client);
}

void X11Thumbnails::releaseSource(Source& s) {
    if (s.gone)
        return;
    if (s.kind == Source::Kind::Live) {
        xcb_damage_destroy(c_, s.damage);
        xcb_composite_unredirect_window(c_, s.frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    if (s.pixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c_, s.pixmap);
    s.pixmap = XCB_PIXMAP_NONE;
    s.gone = true;
}

void X11Thumbnails::sourceGone(const std::shared_ptr<Source>& s) {
    // The window and with it its damage object and redirection are gone; the named pixmap and
    // our pictures of it are ours to free.
    for (auto& [id, t] : thumbs_)
        if (t.source == s) {
            dropPicture(t);
            if (t.placed)
                markDirty(t.dest, 0);
        }
    if (s->pixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(c_, s->pixmap);
    s->pixmap = XCB_PIXMAP_NONE;
    s->gone = true;
    sources_.erase(s->client);
    const NativeWindow client = s->client;
    QTimer::singleShot(0, this, [this, client] {
        if (onSourceGone)
            onSourceGone(client);
    });
}

void X11Thumbnails::handleError(const xcb_generic_error_t& e) {
    // A window that vanished between our requests: drop it; other errors leave the cell black.
    if (auto s = sourceByWindow(e.resource_id))
        sourceGone(s);
}

void X11Thumbnails::drain() {
    if (dead_)
        return;
    while (xcb::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == 0) {
            handleError(*reinterpret_cast<xcb_generic_error_t*>(event.get()));
        } else if (type == damageEvent_) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(event.get());
            xcb_damage_subtract(c_, d->damage, XCB_NONE, XCB_NONE);
            for (auto& [id, t] : thumbs_)
                if (t.placed && t.source->frame == d->drawable && !t.source->gone) {
                    t.cacheValid = false;
                    markDirty(t.dest, DamageFrameMs);
                }
        } else if (type == XCB_EXPOSE) {
            markDirty(QRect(QPoint(0, 0), size_), 0);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(event.get());
            auto s = sourceByWindow(cn->window);
            const QSize size(cn->width + 2 * cn->border_width, cn->height + 2 * cn->border_width);
            if (s && s->kind == Source::Kind::Live && cn->window == s->frame && size != s->size) {
                // A resized window gets a new pixmap; name it again.
                for (auto& [id, t] : thumbs_)
                    if (t.source == s)
                        dropPicture(t);
                xcb_free_pixmap(c_, s->pixmap);
                s->pixmap = xcb_generate_id(c_);
                xcb_composite_name_window_pixmap(c_, s->frame, s->pixmap);
                s->size = size;
                for (auto& [id, t] : thumbs_)
                    if (t.source == s && t.placed)
                        markDirty(t.dest, DamageFrameMs);
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* dn = reinterpret_cast<xcb_destroy_notify_event_t*>(event.get());
            if (auto s = sourceByWindow(dn->window))
                sourceGone(s);
        }
    }
    if (xcb_connection_has_error(c_) != 0) {
        // The display went away: draw nothing more, and never touch the connection again.
        dead_ = true;
        notifier_.reset();
    }
}

} // namespace x11thumbnails

using x11thumbnails::X11Thumbnails;

std::unique_ptr<ThumbnailRenderer> MakeX11Thumbnails(NativeWindow target, QSize size) {
    if (target == 0)
        return nullptr;
    auto renderer = std::make_unique<X11Thumbnails>();
    if (!renderer->init(static_cast<xcb_window_t>(target), size))
        return nullptr;
    return renderer;
}

void PaintX11ThumbnailsNow(ThumbnailRenderer& renderer) {
    if (auto* x11 = dynamic_cast<X11Thumbnails*>(&renderer))
        x11->paintNow();
}

int X11ThumbnailFrames(const ThumbnailRenderer& renderer) {
    const auto* x11 = dynamic_cast<const X11Thumbnails*>(&renderer);
    return x11 != nullptr ? x11->frames() : 0;
}

} // namespace vimbra
