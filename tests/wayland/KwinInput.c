/* A pointer and keyboard for a headless KWin session, through KWin's fake-input Wayland protocol
 * (org_kde_kwin_fake_input). Reads one command a line on stdin and answers "ok COMMAND" once the
 * compositor has taken it (after a round trip), or "error ...". Prints "ready" first.
 *   move X Y        pointer to X,Y (absolute, logical points of the desktop)
 *   press [BTN]     button down (BTN: evdev code, default 272 = BTN_LEFT)
 *   release [BTN]   button up
 *   click [BTN]     press and release
 *   key CODE        a key pressed and let go (evdev key code: 87 = F11)
 *   keydown CODE / keyup CODE
 * KWin offers the interface only to an executable that a desktop file names in its Exec line
 * with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. */
#include "fake-input-client.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake;

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                version < 4 ? version : 4);
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void answer(const char* what, const char* line) {
    printf("%s %s\n", what, line);
    fflush(stdout);
}

/* A press, a round trip and a short hold, then the release: a press and release in one batch
 * may be taken as no press at all by a client that reads state. */
static void press_and_release(struct wl_display* display, int key, uint32_t code) {
    if (key)
        org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    else
        org_kde_kwin_fake_input_button(fake, code, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_display_roundtrip(display);
    usleep(30000);
    if (key)
        org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    else
        org_kde_kwin_fake_input_button(fake, code, WL_POINTER_BUTTON_STATE_RELEASED);
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        answer("error", "no Wayland display");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        answer("error", "org_kde_kwin_fake_input is not offered to this program");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "kwin_input", "headless tests");
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        char command[32] = "";
        double a = 0, b = 0;
        const int n = sscanf(line, "%31s %lf %lf", command, &a, &b);
        if (n < 1)
            continue;
        const uint32_t code = n >= 2 ? (uint32_t)a : 272;
        const int is_key = strncmp(command, "key", 3) == 0;
        int known = 1;
        if (strcmp(command, "move") == 0 && n == 3) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(a),
                                                            wl_fixed_from_double(b));
        } else if (strcmp(command, "press") == 0) {
            org_kde_kwin_fake_input_button(fake, code, WL_POINTER_BUTTON_STATE_PRESSED);
        } else if (strcmp(command, "release") == 0) {
            org_kde_kwin_fake_input_button(fake, code, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(command, "click") == 0 || (strcmp(command, "key") == 0 && n >= 2)) {
            press_and_release(display, is_key, code);
        } else if (strcmp(command, "keydown") == 0 && n >= 2) {
            org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        } else if (strcmp(command, "keyup") == 0 && n >= 2) {
            org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            known = 0;
        }
        if (wl_display_roundtrip(display) < 0) {
            answer("error", "the connection to the compositor was lost");
            return 1;
        }
        answer(known ? "ok" : "error unknown command", line);
    }
    wl_display_disconnect(display);
    return 0;
}
