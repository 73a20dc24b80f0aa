#include "platform/linux/x11/X11Uncover.h"

#include "platform/linux/x11/XcbSupport.h"

#include <QEventLoop>
#include <QRegion>
#include <QTimer>

#include <xcb/damage.h>

namespace vimbra::x11 {

namespace {

constexpr std::chrono::milliseconds kStep{2};

// Lets the program's own windows repaint (one of them may be what is uncovered) and Qt send the
// hide to the server; the user's input waits.
void Pause() {
    QEventLoop loop;
    QTimer::singleShot(kStep, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A damage object on the root that goes with its connection.
struct RootDamage {
    RootDamage(xcb_connection_t* connection, xcb_damage_damage_t damage)
        : c(connection), id(damage) {}
    xcb_connection_t* c;
    xcb_damage_damage_t id;
    ~RootDamage() { xcb_damage_destroy(c, id); }
    RootDamage(const RootDamage&) = delete;
    RootDamage& operator=(const RootDamage&) = delete;
};

} // namespace

bool HideAndWaitUncovered(unsigned long topLevel, const QRect& area,
                          const std::function<void()>& hide, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    xcb_screen_t* screen = nullptr;
    const xcb::Connection owned = xcb::connect(&screen);
    xcb_connection_t* c = owned.get();
    const xcb_query_extension_reply_t* ext =
        c != nullptr ? xcb_get_extension_data(c, &xcb_damage_id) : nullptr;
    if (ext == nullptr || ext->present == 0) {
        hide();
        Pause();
        return false;
    }
    xcb::Reply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!version) {
        hide();
        Pause();
        return false;
    }
    const std::uint8_t damageNotify =
        static_cast<std::uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
    const QRect screenRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect uncovered = area.intersected(screenRect);

    // Set up before the window goes, so that neither its unmapping nor the first repaint after
    // it can be missed; the events come in the order the server made them.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(topLevel), XCB_CW_EVENT_MASK,
                                 &structure);
    const RootDamage damage{c, xcb_generate_id(c)};
    xcb_damage_create(c, damage.id, screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A round trip: both are in place before the hide is sent.
    xcb::Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    hide();

    bool gone = false;
    QRegion drawn;
    for (;;) {
        while (const xcb::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY) {
                const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
                gone = gone || e->window == topLevel;
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
                gone = gone || e->window == topLevel;
            } else if (type == damageNotify && gone) {
                const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
                drawn += QRect(e->area.x, e->area.y, e->area.width, e->area.height);
            }
        }
        if (gone && (QRegion(uncovered) - drawn).isEmpty())
            return true;
        if (xcb_connection_has_error(c) != 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        Pause();
    }
}

} // namespace vimbra::x11
