#!/usr/bin/env bash
# Captures of the real program on several monitors: Xorg with the dummy video driver and RandR
# monitors (no window manager), windows of known colours filling each monitor, and windows where
# no monitor shows the root; "Only capture" mode with lossless PNG.
# - two: the primary (1280 x 800) right of another (1024 x 768). With "Use only Primary Monitor"
#   the area selection covers the primary at its place and a drag over it stores it; the picker
#   covers the primary and a click on a cell stores that window. Then, the main window on the
#   other monitor, the whole desktop is stored, black below the smaller monitor, and the main
#   window comes back there.
# - three: three monitors of different sizes, the program scaled by QT_SCALE_FACTOR=1.5; the
#   whole desktop is stored pixel for pixel, black where no monitor is.
# - two175: as two, with a strip right of the primary that no monitor shows, on a desktop scaled
#   by 1.75 ("Xft.dpi: 168"), where no whole number of points makes the primary's 1280 x 800
#   pixels: the primary is taken whole, the picker covers it to the pixel, and the whole desktop
#   shows every monitor to its last column and row, black only where no monitor is.
# Usage: monitors_e2e.sh BIN_DIR two|three|two175
source "$(dirname "$0")/xsession.sh"
bin="$1"
layout="${2:-}"
case "$layout" in
two) start_xorg_monitors 2304x800 1280x800+1024+0 1024x768+0+0 ;;
two175) start_xorg_monitors 2400x800 1280x800+1024+0 1024x768+0+0 ;;
three) start_xorg_monitors 3104x1000 1280x800+1024+0 1024x768+0+232 800x600+2304+0 ;;
*) fail "usage: monitors_e2e.sh BIN_DIR two|three|two175" ;;
esac
start_hostemu "$bin"
SOLID_BIN=$bin
source "$(dirname "$0")/solidwindows.sh"

CLICK_SCALE=1
# Where the selection window goes: over the primary, and over the whole desktop.
primary_cover="1024 0 1280 800" desktop_cover="0 0 2304 800"
# The whole desktop: its size, and the parts right of the primary that no monitor shows.
desktop=2304x800 beyond=()
if [ "$layout" = two175 ]; then
    set_dpi 168
    CLICK_SCALE=1.75
    # The fewest whole points that cover the pixels: 732 points make 1281 of them, one beyond
    # the primary's right edge. The desktop's corner starts no whole point of the primary (the
    # monitor the window is counted on): the window starts where the last point before it lands,
    # 586 points left of the primary's corner, 1025.5 pixels rounded away from it, so two pixels
    # before the corner.
    primary_cover="1024 0 1281 800" desktop_cover="-2 0 2403 800"
    desktop=2400x800 beyond=(000000 2304 0 96 800)
fi
source "$(dirname "$0")/capture_checks.sh"

# start_program [PREFERENCE...]: the program with those preferences; its main window in $win.
start_program() {
    only_capture_png PopupMenu2_Tag=1 "$@"
    "$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
    pid=$!
    E2E_PIDS+=($pid)
    win=$(wait_window 'Uploader' "$pid") || fail "no main window"
}
stop_program() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -f "$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
}
if [ "$layout" != three ]; then
    window left 00ffff 1024x768+0+0 --title Left
    window primaryA ff0000 640x800+1024+0 --title PrimaryA
    window primaryB 00ff00 640x800+1664+0 --title PrimaryB
    window unseen ff00ff 1024x32+0+768 --title Unseen # where no monitor shows the root
    [ "$layout" = two175 ] && window beyond ff00ff 96x800+2304+0 --title Beyond

    # --- Only the primary monitor: the area selection covers it at its place.
    start_program OptUsePrimaryMonitor_Checked=true
    xdotool windowmove --sync "$win" 1100 100
    shot=$(area "$primary_cover" 1024 0 2303 799 1)
    expect_parts "$shot" 1280x800 ff0000 0 0 640 800 00ff00 640 0 640 800

    # --- The picker covers the primary; a click on a window's cell picks it.
    pick "1024 0 1280 800" "$(id primaryB)" PrimaryB 2
    expect_parts "$shot" 640x800 00ff00 0 0 640 800
    # --- The desktop's cell: the whole desktop, every monitor to its last column and row, black
    # where no monitor shows the root.
    pick "1024 0 1280 800" "$(xwininfo -root | awk '/Window id/ { print $4 }')" "" 3
    expect_parts "$shot" "$desktop" 00ffff 0 0 1024 768 000000 0 768 1024 32 \
        ff0000 1024 0 640 800 00ff00 1664 0 640 800 "${beyond[@]}"
    stop_program

    # --- The whole desktop, the main window on the other monitor: out of the picture, and back.
    start_program OptUsePrimaryMonitor_Checked=false
    xdotool windowmove --sync "$win" 100 100
    before=$(geometry "$win")
    # The pointer stays on the monitors: the drag reaches the primary's right edge.
    shot=$(area "$desktop_cover" 2303 799 0 0 4)
    expect_parts "$shot" 2304x800 00ffff 0 0 1024 768 000000 0 768 1024 32 \
        ff0000 1024 0 640 800 00ff00 1664 0 640 800
    back() { viewable "$win" && [ "$(geometry "$win")" = "$before" ]; }
    wait_until back || fail "the main window came back at $(geometry "$win"), not at $before"
else
    export QT_SCALE_FACTOR=1.5
    CLICK_SCALE=1.5
    window primary ff0000 1280x800+1024+0 --title Primary
    window left 00ffff 1024x768+0+232 --title Left
    window right 00ff00 800x600+2304+0 --title Right
    # Where no monitor shows the root.
    window unseen1 ff00ff 1024x232+0+0 --title Unseen1
    window unseen2 ff00ff 1280x200+1024+800 --title Unseen2
    window unseen3 ff00ff 800x400+2304+600 --title Unseen3

    start_program OptUsePrimaryMonitor_Checked=false
    xdotool windowmove --sync "$win" 1100 100
    # At 1.5 the desktop's corner lies on no whole point of the monitor the window is counted
    # on (the primary): it starts a pixel before it, and reaches a point's fraction beyond.
    # Dragged between the box's two corners that lie on monitors (the pointer stays on them).
    shot=$(area "-1 0 3105 1001" 3103 0 0 999 1)
    expect_parts "$shot" 3104x1000 00ffff 0 232 1024 768 ff0000 1024 0 1280 800 \
        00ff00 2304 0 800 600 000000 0 0 1024 232 000000 1024 800 1280 200 000000 2304 600 800 400
fi
echo "monitors e2e ($layout): ok"
