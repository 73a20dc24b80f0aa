#!/usr/bin/env bash
# Captures of the real program on a scaled desktop: Xvfb 1280 x 800 without a window manager, the
# program scaled by "Xft.dpi: N" in the X resources (dpiN: 120, 144, 168 or 192 for 1.25, 1.5,
# 1.75 or 2) or by QT_SCALE_FACTOR=1.5 (scale1.5); "Only capture" mode with lossless PNG. Four
# windows of known colours fill the screen's quadrants. Drags and clicks go through XTest at
# device pixels, most of them on pixels that start no whole point of the program.
# - The area selection window covers the screen's 1280 x 800 device pixels (at 1.75 a point's
#   fraction more: no whole number of points makes 1280 pixels); a drag from the screen's last
#   pixel to its first stores the whole screen, one across the middle stores that part, and a
#   drag between pixels that start no whole point stores exactly the pixels dragged over.
# - The picker covers the screen, and a click on a window's cell (by the grid rule, in device
#   pixels) stores that window; at 1.5 and 1.75 also a click on a cell's first column of pixels,
#   which the nearest whole point misses.
# Usage: scaled_e2e.sh BIN_DIR dpi120|dpi144|dpi168|dpi192|scale1.5
source "$(dirname "$0")/xsession.sh"
bin="$1"
cover="0 0 1280 800"
case "${2:-}" in
dpi120 | dpi144 | dpi168 | dpi192)
    start_xsession --no-window-manager --dpi "${2#dpi}"
    scale=$(awk -v d="${2#dpi}" 'BEGIN { print d / 96 }')
    ;;
scale1.5)
    start_xsession --no-window-manager
    export QT_SCALE_FACTOR=1.5
    scale=1.5
    ;;
*) fail "usage: scaled_e2e.sh BIN_DIR dpi120|dpi144|dpi168|dpi192|scale1.5" ;;
esac
# A drag between pixels that start no whole point, and the colours it must store:
# FROM_X FROM_Y TO_X TO_Y SIZE [COLOUR X Y WIDTH HEIGHT]...
case "$scale" in
1.25) odd=(639 399 641 401 3x3 ff0000 0 0 1 1 00ff00 1 0 2 1 0000ff 0 1 1 2 ffff00 1 1 2 2) ;;
1.5) odd=(302 152 1003 653 702x502 ff0000 0 0 338 248 00ff00 338 0 364 248
    0000ff 0 248 338 254 ffff00 338 248 364 254) ;;
1.75)
    odd=(638 398 642 402 5x5 ff0000 0 0 2 2 00ff00 2 0 3 2 0000ff 0 2 2 3 ffff00 2 2 3 3)
    cover="0 0 1281 800"
    ;;
2) odd=(301 151 1001 651 701x501 ff0000 0 0 339 249 00ff00 339 0 362 249
    0000ff 0 249 339 252 ffff00 339 249 362 252) ;;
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

CLICK_SCALE=$scale
source "$(dirname "$0")/capture_checks.sh"

# --- The whole screen, dragged from its last pixel to its first.
shot=$(area "$cover" 1279 799 0 0 1)
expect_parts "$shot" 1280x800 ff0000 0 0 640 400 00ff00 640 0 640 400 \
    0000ff 0 400 640 400 ffff00 640 400 640 400
# --- Across the middle: each quadrant's part, to the pixel.
shot=$(area "$cover" 300 150 900 600 2)
expect_parts "$shot" 601x451 ff0000 0 0 340 250 00ff00 340 0 261 250 \
    0000ff 0 250 340 201 ffff00 340 250 261 201
# --- Between pixels that start no whole point.
shot=$(area "$cover" "${odd[@]:0:4}" 3)
expect_parts "$shot" "${odd[@]:4}"

# --- The picker covers the screen; a click on the yellow window's cell stores it.
pick "0 0 1280 800" "$(id yellow)" Yellow 4
expect_parts "$shot" 640x400 ffff00 0 0 640 400
# --- A click on the first pixel column of a cell, which at 1.5 and 1.75 starts no whole point.
case "$scale" in
1.5 | 1.75) pick_edge "0 0 1280 800" 5 red green blue yellow ;;
esac
echo "scaled e2e ($2): ok"
