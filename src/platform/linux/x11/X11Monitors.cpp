#include "platform/linux/x11/X11Monitors.h"

#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/XcbSupport.h"

#include <QGuiApplication>

#include <xcb/randr.h>

namespace vimbra::x11 {

std::vector<Monitor> Monitors() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr)
        return {};
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr == nullptr || !randr->present)
        return {};
    // The monitor list came with version 1.5, and the version is asked first.
    const xcb::Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return {};
    const auto root = static_cast<xcb_window_t>(RootOf(QtDisplay()));
    const xcb::Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return {};
    std::vector<Monitor> monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width > 0 && m.height > 0)
            monitors.push_back({QRect(m.x, m.y, m.width, m.height), m.primary != 0});
    }
    return monitors;
}

QRect PrimaryOf(const std::vector<Monitor>& monitors) {
    for (const Monitor& m : monitors)
        if (m.primary)
            return m.pixels;
    return monitors.empty() ? QRect() : monitors.front().pixels;
}

} // namespace vimbra::x11
