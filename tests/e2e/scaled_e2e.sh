#!/usr/bin/env bash
# Captures of the real program on a scaled desktop: Xvfb 1280 x 800 without a window manager, the
# program scaled by "Xft.dpi: 192" in the X resources (dpi192) or by QT_SCALE_FACTOR=1.5
# (scale1.5); "Only capture" mode with lossless PNG. Four windows of known colours fill the
# screen's quadrants.
# - The area selection window covers the screen's 1280 x 800 device pixels; a drag from the
#   screen's last pixel to its first stores the whole screen, and one across the middle stores
#   that part, pixel for pixel.
# - The picker covers the screen, and a click on a window's cell (by the grid rule, in device
#   pixels) stores that window.
# Usage: scaled_e2e.sh BIN_DIR dpi192|scale1.5
source "$(dirname "$0")/xsession.sh"
bin="$1"
case "${2:-}" in
dpi192)
    start_xsession --no-window-manager --dpi 192
    scale=2
    ;;
scale1.5)
    start_xsession --no-window-manager
    export QT_SCALE_FACTOR=1.5
    scale=1.5
    ;;
*) fail "usage: scaled_e2e.sh BIN_DIR dpi192|scale1.5" ;;
esac
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1
SOLID_BIN=$bin
source "$(dirname "$0")/solidwindows.sh"

window red ff0000 640x400+0+0 --title Red
window green 00ff00 640x400+640+0 --title Green
window blue 0000ff 640x400+0+400 --title Blue
window yellow ffff00 640x400+640+400 --title Yellow

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# click X Y: a click on the main window at a place given in its points (its layout unscaled).
click() {
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool mousemove --sync --window "$win" "$(awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }')" \
        "$(awk -v v="$2" -v s="$scale" 'BEGIN { printf "%d", v * s }')" click 1
}
captures_now() { find "$captures" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures_now)" -ge "$1" ]; }
newest_capture() {
    find "$captures" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-
}
# geometry ID: "X Y WIDTH HEIGHT" of a window, in device pixels.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# expect_parts PICTURE SIZE [COLOUR X Y WIDTH HEIGHT]...: the picture has that size and shows
# each colour over that rectangle.
expect_parts() {
    local shot=$1
    [ "$("$bin/e2e_picture" size "$shot")" = "$2" ] ||
        fail "$shot is $("$bin/e2e_picture" size "$shot"), not $2"
    shift 2
    while (($#)); do
        "$bin/e2e_picture" fill "$E2E_HOME/part.png" "$4" "$5" "$1"
        "$bin/e2e_picture" compare "$shot" "$E2E_HOME/part.png" "$2" "$3" ||
            fail "$shot does not show $1 over $4 x $5 at $2,$3"
        shift 5
    done
}

# area FROM_X FROM_Y TO_X TO_Y COUNT: an area capture dragged between two screen pixels; prints
# the stored picture.
area() {
    click 74 25 # ButtonCaptureArea
    local crop
    crop=$(timeout 20 xdotool search --sync --onlyvisible --name '^Cropped Capture$' | head -n 1) ||
        fail "no area selection window"
    [ "$(geometry "$crop")" = "0 0 1280 800" ] ||
        fail "the area selection window covers $(geometry "$crop"), not the screen's 1280 x 800 pixels"
    xdotool mousemove --sync "$1" "$2" mousedown 1
    xdotool mousemove --sync $((($1 + $3) / 2)) $((($2 + $4) / 2))
    xdotool mousemove --sync "$3" "$4" mouseup 1
    wait_until captures_reach "$5" || fail "no area capture stored: $(cat "$E2E_HOME/program.log")"
    newest_capture
}

# --- The whole screen, dragged from its last pixel to its first.
shot=$(area 1279 799 0 0 1)
expect_parts "$shot" 1280x800 ff0000 0 0 640 400 00ff00 640 0 640 400 \
    0000ff 0 400 640 400 ffff00 640 400 640 400
# --- Across the middle: each quadrant's part, to the pixel.
shot=$(area 300 150 900 600 2)
expect_parts "$shot" 601x451 ff0000 0 0 340 250 00ff00 340 0 261 250 \
    0000ff 0 250 340 201 ffff00 340 250 261 201

# --- The picker: the yellow window's cell, by the grid rule over the screen's device pixels.
# The picker: shown once a window of the program named DwmWindows covers the screen.
picker_shown() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '^DwmWindows$' 2>/dev/null); do
        xwininfo -id "$w" | grep -q '"DwmWindows"' && [ "$(geometry "$w")" = "0 0 1280 800" ] &&
            echo "$w" && return 0
    done
    return 1
}
# A click on the main window just back from a capture may come before it takes clicks again.
for _ in 1 2 3; do
    click 123 25 # ButtonSelectAeroWindow
    for _ in $(seq 50); do
        picker=$(picker_shown) && break
        sleep 0.1
    done
    [ -n "${picker:-}" ] && break
done
[ -n "${picker:-}" ] || fail "no picker covering the screen's 1280 x 800 pixels: $(xdotool search --onlyvisible --name 'DwmWindows' | xargs -r -n 1 xwininfo -id)"
n=0 titled=()
while read -r wid rest; do
    [ "$((wid))" = "$((picker))" ] && continue
    n=$((n + 1))
    [ -n "$rest" ] && titled+=("$((wid))")
done < <("$bin/picker_probe" list)
k=1
while [ $((k * k)) -lt $((n + 1)) ]; do k=$((k + 1)); done
for i in "${!titled[@]}"; do
    [ "${titled[$i]}" = "$(($(id yellow)))" ] || continue
    x=$((i % k * (1280 / k) + 1280 / k / 2)) y=$((i / k * (800 / k) + 800 / k / 2))
done
[ -n "${x:-}" ] || fail "the yellow window has no cell: $("$bin/picker_probe" list)"
xdotool mousemove --sync "$x" "$y" click 1
wait_until captures_reach 3 || fail "no capture after the pick: $(cat "$E2E_HOME/program.log")"
shot=$(newest_capture)
case "$(basename "$shot")" in *Yellow*) ;; *) fail "the pick at $x,$y stored $shot, not the yellow window" ;; esac
expect_parts "$shot" 640x400 ffff00 0 0 640 400
echo "scaled e2e ($2): ok"
