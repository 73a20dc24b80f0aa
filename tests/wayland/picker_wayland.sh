#!/usr/bin/env bash
# The window picker in a headless GNOME desktop: `vimbra-send --window` opens GNOME's own window
# chooser ("Screen Share", through the ScreenCast portal); a row is chosen with the pointer and
# "Share" clicked; the program stores one frame of that window, in "Only capture" mode as
# lossless PNG. Another program's window of one colour must come out as exactly its pixels. The
# chooser lists our own window too, in an order of its own: a pick that turns out to be our
# window (its size) is followed by a pick of the other row.
# Usage: picker_wayland.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
bin=$1
wl_start gnome
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu wl_picture_window
# The test looks at the chooser through the Screenshot portal.
in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" allow-screenshots
wl_input_start
wl_hostemu
wl_only_capture_png PopupMenu2_Tag=1
wl_show_picture Solid ff8000 300 200
pictures fill "$WL_DIR/out/solid.png" 300 200 ff8000
wl_program
wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"
read -r _ _ mw mh _ < <(wl_windows | grep ' vimbra-uploader	')

captures() { find "$(wl_captures)" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures)" -ge "$1" ]; }
newest() { find "$(wl_captures)" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-; }
chooser_gone() { ! wl_window "Screen Share" >/dev/null; }
# pick ROW: the chooser's row (1 or 2) chosen and shared; prints the stored picture.
pick() {
    local n cx cy
    n=$(captures)
    wl_send --window || fail "vimbra-send --window failed: $(wl_logs)"
    wait_until wl_window "Screen Share" >/dev/null || fail "no window chooser: $(wl_logs)"
    read -r cx cy _ < <(wl_window "Screen Share")
    # The dialog's layout (GNOME 43): rows 55 points apart from 136 below its top, "Share" at
    # its top right, blue once a row is chosen. A click before the dialog has drawn itself is
    # lost: clicked again until "Share" turns blue.
    choose() {
        wl_input move $((cx + 220)) $((cy + 136 + ($1 - 1) * 55))
        wl_input click
        wl_shot "$WL_DIR/out/chooser.png" &&
            [ "$(pictures colour "$WL_DIR/out/chooser.png" $((cx + 440)) $((cy + 14)))" = 3584e4 ]
    }
    wait_until choose "$1" || fail "no row chosen in the chooser"
    wl_input move $((cx + 471)) $((cy + 23))
    wl_input click
    wait_until chooser_gone || fail "the chooser stayed open after Share"
    wait_until captures_reach $((n + 1)) || fail "nothing stored after picking row $1: $(wl_logs)"
    newest
}

shot=$(pick 1)
if [ "$(pictures size "$shot")" = "${mw}x$mh" ]; then
    wait_until wl_program_shown || fail "the program's window did not come back"
    shot=$(pick 2)
fi
pictures same "$shot" "$WL_DIR/out/solid.png" || fail "the picked window was not stored as shown"
echo "window picker on gnome: ok"
