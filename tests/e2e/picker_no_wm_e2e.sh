#!/usr/bin/env bash
# The window picker on an X server whose window manager has gone (killed, so its lists stay on
# the root window): the list is the screen's mapped top-level windows, topmost first, through the
# same taskbar filter; a pick raises the window.
source "$(dirname "$0")/xsession.sh"
BIN=$1
start_xsession # 1280 x 800
SOLID_BIN=$BIN
source "$(dirname "$0")/solidwindows.sh"

window red ff0000 600x400+0+0 --title "Red window"
disown "$E2E_WM_PID" # no notice of the kill
kill -KILL "$E2E_WM_PID"
wm_gone() { ! wm_runs; }
wait_until wm_gone || fail "the window manager did not end"
xprop -root _NET_CLIENT_LIST_STACKING | grep -q "$(id red)" || fail "no stale client list left"
window untitled 808080 300x200+900+550
window green 00ff00 600x400+300+200 --title "Green window" # covers part of the red one
window tool ffff00 200x100+600+650 --title "Tool" --type UTILITY

expected=$(printf '%s Green window\n%s \n%s Red window\n' "$(id green)" "$(id untitled)" "$(id red)")
listed=$("$BIN/picker_probe" list | sed -E 's/^0x0*/0x/')
[ "$listed" = "$expected" ] || fail "window list: got
$listed
expected
$expected"

in_front() { "$BIN/picker_probe" colour 300 200 300 200 | grep -q "^colour $1 1.00"; }
in_front "0 255 0" || fail "the green window does not cover the red one"

# The grid (N = 3, K = 2: 640 x 400 cells): green, red, then the desktop.
rm -f "$E2E_HOME/out"
mkfifo "$E2E_HOME/in"
"$BIN/picker_probe" pick <"$E2E_HOME/in" >"$E2E_HOME/out" 2>"$E2E_HOME/err" &
E2E_PIDS+=($!)
exec 4>"$E2E_HOME/in"
wait_until grep -q '^ready' "$E2E_HOME/out" || fail "picker not ready: $(cat "$E2E_HOME/err")"
cells=$(grep '^cell' "$E2E_HOME/out" | sed -E 's/ 0x0*/ 0x/')
root=0x$(xwininfo -root | awk '/Window id/ { print substr($4, 3) }')
[ "$cells" = "cell $(id green) 5 0 630 400
cell $(id red) 645 0 1270 400
cell $root 5 400 630 800" ] || fail "cells: $cells"
# A left click on the red cell picks it and raises it above the green one.
xdotool mousemove 957 200 click 1
wait_until grep -q '^picked' "$E2E_HOME/out" || fail "left click did not close the picker"
grep -q "^picked $(id red)\$" <(sed -E 's/ 0x0*/ 0x/' "$E2E_HOME/out") ||
    fail "picked $(grep '^picked' "$E2E_HOME/out"), not the red window $(id red)"
wait_until in_front "255 0 0" || fail "the red window is not in front: $("$BIN/picker_probe" colour 300 200 300 200)"
exec 4>&-
echo "window picker without a window manager: ok"
