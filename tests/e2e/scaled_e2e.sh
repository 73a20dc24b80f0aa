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

CLICK_SCALE=$scale
source "$(dirname "$0")/capture_checks.sh"

# --- The whole screen, dragged from its last pixel to its first.
shot=$(area "0 0 1280 800" 1279 799 0 0 1)
expect_parts "$shot" 1280x800 ff0000 0 0 640 400 00ff00 640 0 640 400 \
    0000ff 0 400 640 400 ffff00 640 400 640 400
# --- Across the middle: each quadrant's part, to the pixel.
shot=$(area "0 0 1280 800" 300 150 900 600 2)
expect_parts "$shot" 601x451 ff0000 0 0 340 250 00ff00 340 0 261 250 \
    0000ff 0 250 340 201 ffff00 340 250 261 201

# --- The picker covers the screen; a click on the yellow window's cell stores it.
pick "0 0 1280 800" "$(id yellow)" Yellow 3
expect_parts "$shot" 640x400 ffff00 0 0 640 400
echo "scaled e2e ($2): ok"
