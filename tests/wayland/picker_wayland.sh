#!/usr/bin/env bash
# The window picker in a headless GNOME desktop: `vimbra-send --window` opens GNOME's own window
# chooser ("Screen Share", through the ScreenCast portal); a row is chosen with the pointer and
# "Share" clicked; the program stores one frame of that window, in "Only capture" mode as
# lossless PNG. Another program's window of one colour must come out as exactly its pixels. The
# chooser lists our own window too, in an order of its own: a pick that turns out to be our
# window (its size) is followed by a pick of the other row.
# While the first chooser is open, a second `vimbra-send --window` is dropped (no second chooser,
# the first pick kept) and a picture handed over is uploaded at once, its sender's show request
# leaving the chooser open and in front. At the end `vimbra-send` on its own ends a waiting
# chooser: nothing is stored, no message waits, and the next command opens a chooser again.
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
# Handed over while the chooser is open; made by the session's user, who must read it.
in_session /usr/bin/python3 "$WL_DIR/bin/pictures.py" pattern "$WL_DIR/out/handed.png" 40 30
wl_program
wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"
read -r _ _ mw mh _ < <(wl_windows | grep ' vimbra-uploader	')

captures() { find "$(wl_captures)" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures)" -ge "$1" ]; }
newest() { find "$(wl_captures)" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-; }
# The host stores a picture as it arrives: compared until it is whole.
handed_received() {
    pictures same "$(find "$WL_DIR/out/pictures" -type f 2>/dev/null)" "$WL_DIR/out/handed.png" 2>/dev/null
}
chooser_gone() { ! wl_window "Screen Share" >/dev/null; }
# titled TITLE, of_app APP_ID: how many shown windows have that title, or that application.
titled() { wl_windows | awk -F '\t' -v t="$1" '$2 == t' | wc -l; }
of_app() { wl_windows | awk -F '\t' -v a="$1" '{ n = split($1, f, " ") } f[n] == a' | wc -l; }
# The shell lists windows from the bottom up: the chooser must come after the program's window.
chooser_in_front() {
    wl_windows | awk -F '\t' '$2 == "Screen Share" { c = NR } $1 ~ / vimbra-uploader$/ { p = NR }
        END { exit !(c > p) }'
}
# open_chooser: `vimbra-send --window`, waited for its chooser; sets cx cy, the chooser's place.
open_chooser() {
    wl_send --window || fail "vimbra-send --window failed: $(wl_logs)"
    wait_until wl_window "Screen Share" >/dev/null ||
        fail "no window chooser: $(wl_windows) $(wl_logs)"
    read -r cx cy _ < <(wl_window "Screen Share")
}
# share ROW: the open chooser's row (1 or 2) chosen and shared; prints the stored picture.
share() {
    local n
    n=$(captures)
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
    # A second chooser (from a command that should have been dropped) would stay.
    wait_until chooser_gone || fail "a window chooser stayed open after Share: $(wl_windows)"
    wait_until captures_reach $((n + 1)) || fail "nothing stored after picking row $1: $(wl_logs)"
    newest
}

open_chooser
wl_send --window || fail "a second vimbra-send --window failed: $(wl_logs)"
wl_send "$WL_DIR/out/handed.png" || fail "vimbra-send with a picture failed: $(wl_logs)"
wait_until handed_received ||
    fail "the picture handed over did not reach the host as it is: $(ls "$WL_DIR/out/pictures") $(wl_logs)"
[ "$(titled "Screen Share")" = 1 ] || fail "not one window chooser: $(wl_windows)"
chooser_in_front || fail "the program's window came over the chooser: $(wl_windows)"

shot=$(share 1)
if [ "$(pictures size "$shot")" = "${mw}x$mh" ]; then
    wait_until wl_program_shown || fail "the program's window did not come back"
    open_chooser
    shot=$(share 2)
fi
pictures same "$shot" "$WL_DIR/out/solid.png" || fail "the picked window was not stored as shown"

# GNOME 43's portal ends the chooser of a request its program closes by crashing (its Screenshot
# portal then shows a dialog of its own: no frame is taken here after that). The bus starts it
# again on the next call, which it may take before it offers window sharing again, and fail: it
# is started here and waited for.
window_sharing() {
    in_session gdbus introspect --session --dest org.freedesktop.impl.portal.desktop.gnome \
        --object-path /org/freedesktop/portal/desktop 2>/dev/null |
        grep -F 'interface org.freedesktop.impl.portal.ScreenCast ' >/dev/null
}
n=$(captures)
open_chooser
wl_send || fail "vimbra-send without arguments failed: $(wl_logs)"
wait_until chooser_gone || fail "a show request on its own did not end the chooser: $(wl_windows)"
wait_until wl_program_shown || fail "the program's window did not come back"
wait_until window_sharing || fail "GNOME's portal does not share windows again: $(wl_logs)"
# A command is dropped while a capture is under way or a message waits for its OK.
open_chooser
[ "$(captures)" = "$n" ] || fail "the ended capture stored a picture"
[ "$(of_app vimbra-uploader)" = 1 ] || fail "the program shows another window: $(wl_windows)"
echo "window picker on gnome: ok"
