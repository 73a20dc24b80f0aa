#!/usr/bin/env bash
# An area capture in a headless Wayland desktop through the Screenshot portal: another program
# shows a known picture; `vimbra-send --area` makes the running program show its selection
# window ("Cropped Capture", covering the screen); a drag from bottom-right to top-left over part
# of the picture and part of the desktop around it stores, in "Only capture" mode as lossless
# PNG, exactly the pixels between both ends (both included) of a frame the test takes itself
# through the same portal. On GNOME the screenshot permission is set in the permission store
# first, so no dialog asks.
# Usage: area_wayland.sh gnome|sway [scaled] BIN_DIR
#   scaled (GNOME): a 2560x1440 monitor at scale 2. GNOME lays its desktop out in device pixels
#   then (window places, pointer positions), while the program works in points of half that.
source "$(dirname "$0")/wlsession.sh"
kind=$1 bin=${*: -1} scaled=
[ $# = 3 ] && { [ "$2" = scaled ] || fail "unknown variant $2"; scaled=$2; }
monitor=1280x720 scale=1
# shellcheck disable=SC2034 # read by wlsession.sh
[ -n "$scaled" ] && monitor=2560x1440 scale=2 WL_POINT_PIXELS=2
# Windows float where they open: none is moved or resized by another opening.
# shellcheck disable=SC2034 # read by wlsession.sh
WL_SWAY_EXTRA='for_window [app_id=".*"] floating enable'
wl_start "$kind" "$monitor"
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu wl_picture_window
[ "$kind" = gnome ] && in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" allow-screenshots
[ -n "$scaled" ] && { in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" scale "$scale" ||
    fail "could not scale the monitor"; }
wl_input_start
wl_hostemu
wl_only_capture_png PopupMenu2_Tag=1
wl_show_picture Pattern pattern 300 200
read -r px py pw ph _ < <(wl_window Pattern)
[ "$pw $ph" = "$((300 * scale)) $((200 * scale))" ] || fail "the picture window is ${pw}x$ph pixels"
# The pointer out of the way, in the bottom-right corner (frames may show it).
dw=${monitor%x*} dh=${monitor#*x}
wl_input move $((dw - 1)) $((dh - 1))

# The test's own frame, once it shows the picture window drawn.
reference="$WL_DIR/out/reference.png"
pictures pattern "$WL_DIR/out/pattern.png" $((300 * scale)) $((200 * scale))
framed() {
    wl_shot "$reference" && pictures same "$WL_DIR/out/pattern.png" "$reference" \
        "$px" "$py" "$pw" "$ph" 2>/dev/null
}
wait_until framed || fail "the portal's frame does not show the picture at $px,$py: $(wl_logs)"
[ "$(pictures size "$reference")" = "$monitor" ] || fail "the portal's frame is $(pictures size "$reference")"

wl_program
wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"

# From inside the picture to 40 points right of and 30 below it, dragged the other way round.
# On a scaled screen the pointer reaches the program in whole points (the desktop rounds a half
# point), so the ends are put on whole points: the pixel under a point is its first one.
x1=$((px + 150 * scale)) y1=$((py + 100 * scale)) x2=$((px + 340 * scale)) y2=$((py + 230 * scale))
x1=$((x1 / scale * scale)) y1=$((y1 / scale * scale)) x2=$((x2 / scale * scale)) y2=$((y2 / scale * scale))
wl_send --area || fail "vimbra-send --area failed: $(wl_logs)"
wait_until wl_window "Cropped Capture" >/dev/null || fail "no area selection window: $(wl_logs)"
read -r cx cy cw ch _ < <(wl_window "Cropped Capture")
[ "$cx $cy $cw $ch" = "0 0 $dw $dh" ] || fail "the selection window covers $cw x $ch at $cx,$cy, not the screen"
captures() { find "$(wl_captures)" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
stored() { [ "$(captures)" -ge 1 ]; }
# A drag that comes before the window takes the pointer is lost: dragged again while the
# selection stays open.
drag() {
    wl_window "Cropped Capture" >/dev/null && wl_drag "$x2" "$y2" "$x1" "$y1"
    wait_until -t 1 stored
}
wait_until drag || fail "no area capture stored: $(wl_logs)"
[ "$(captures)" = 1 ] || fail "$(captures) captures stored, expected 1"
shot=$(find "$(wl_captures)" -maxdepth 1 -name '*.png' | head -n 1)
# Between the pixels under both ends, both included.
pictures same "$shot" "$reference" "$x1" "$y1" $((x2 - x1 + 1)) $((y2 - y1 + 1)) ||
    fail "the stored area is not that part of the desktop"
echo "area capture on $kind${scaled:+ (scaled)}: ok"
