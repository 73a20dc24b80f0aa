// A client window of one solid colour for end-to-end tests, made with plain xcb:
//   solid_window RRGGBB WxH+X+Y [--title T] [--skip-taskbar] [--type utility]
//                [--transient-for ID] [--iconic] [--icon RRGGBB]
// Prints its window id (0x...) once mapped and stays until killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : 0;
    std::free(r);
    return a;
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const auto colour = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16));
    int w = 0, h = 0, x = 0, y = 0;
    if (std::sscanf(argv[2], "%dx%d+%d+%d", &w, &h, &x, &y) != 4)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0)
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Placed where asked: user-specified position and size.
    std::uint32_t hints[18] = {1 | 2, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                               static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    std::vector<xcb_atom_t> states;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--title" && i + 1 < argc) {
            const std::string title = argv[++i];
            setText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
            setText(c, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), title);
        } else if (arg == "--skip-taskbar") {
            states.push_back(atom(c, "_NET_WM_STATE_SKIP_TASKBAR"));
        } else if (arg == "--type" && i + 1 < argc) {
            const std::string name = "_NET_WM_WINDOW_TYPE_" + std::string(argv[++i]);
            const xcb_atom_t type = atom(c, name.c_str());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &type);
        } else if (arg == "--transient-for" && i + 1 < argc) {
            const auto owner = static_cast<xcb_window_t>(std::strtoul(argv[++i], nullptr, 0));
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &owner);
        } else if (arg == "--icon" && i + 1 < argc) {
            // A 16 x 16 icon of one colour: width, height, then ARGB pixels.
            const auto rgb = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
            std::vector<std::uint32_t> icon(2 + 16 * 16, 0xff000000u | rgb);
            icon[0] = icon[1] = 16;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_ICON"),
                                XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(icon.size()),
                                icon.data());
        } else if (arg == "--iconic") {
            const std::uint32_t wmHints[9] = {2, 0, 3};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                                XCB_ATOM_WM_HINTS, 32, 9, wmHints);
        }
    }
    if (!states.empty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                            states.data());
    xcb_map_window(c, window);
    xcb_flush(c);
    std::printf("0x%08x\n", window);
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        std::free(event);
    xcb_disconnect(c);
    return 0;
}
