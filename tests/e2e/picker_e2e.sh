#!/usr/bin/env bash
# The window picker on a real X server: the taskbar list and its filters, the live pictures in
# the cells the grid gives, a window closing while the picker is open, and the clicks.
source "$(dirname "$0")/xsession.sh"
BIN=$1
start_xsession # 1280 x 800

SOLID_BIN=$BIN
source "$(dirname "$0")/solidwindows.sh"

window untitled 808080 300x200+900+550
window red ff0000 600x400+0+0 --title "Red window"
window green 00ff00 600x400+300+200 --title "Green window"
window blue 0000ff 500x400+650+50 --title "Blue window" # covers part of the green one
window tool ffff00 200x100+10+650 --title "Tool" --type UTILITY
window skipper ffff00 200x100+300+650 --title "Skipper" --skip-taskbar
window transient ffff00 200x100+600+650 --title "Transient" --transient-for "$(id red)"

# The list: topmost first, filtered windows left out, the untitled one kept without a title.
expected=$(printf '%s Blue window\n%s Green window\n%s Red window\n%s \n' \
    "$(id blue)" "$(id green)" "$(id red)" "$(id untitled)")
listed=$("$BIN/picker_probe" list | sed -E 's/^0x0*/0x/')
[ "$listed" = "$expected" ] || fail "window list: got
$listed
expected
$expected"

# run_picker: starts the picker, its output in $E2E_HOME/out, commands through fd 4.
run_picker() {
    rm -f "$E2E_HOME/in" "$E2E_HOME/out"
    mkfifo "$E2E_HOME/in"
    "$BIN/picker_probe" pick <"$E2E_HOME/in" >"$E2E_HOME/out" 2>"$E2E_HOME/err" &
    PROBE=$!
    E2E_PIDS+=($PROBE)
    exec 4>"$E2E_HOME/in"
    wait_until grep -q '^ready' "$E2E_HOME/out" || fail "picker not ready: $(cat "$E2E_HOME/err")"
}
# cell ID: "left top right bottom" of the window's cell.
cell() { awk -v w="$1" '$1 == "cell" && $2 == w { print $3, $4, $5, $6 }' "$E2E_HOME/out"; }
centre() { cell "$1" | awk '{ printf "%d %d", ($1 + $3) / 2, ($2 + $4) / 2 }'; }
# colour ID: the last sampled "r g b share" of the window's cell.
colour() { awk -v w="$1" '$1 == "colour" && $2 == w { c = $3 " " $4 " " $5 " " $6 } END { print c }' "$E2E_HOME/out"; }
# dominant ID CHANNEL(1..3) MIN: the cell is mostly that channel at MIN or more, the others low.
dominant() {
    colour "$1" | awk -v ch="$2" -v min="$3" '{ v[1] = $1; v[2] = $2; v[3] = $3
        for (i = 1; i <= 3; i++) if ((i == ch && v[i] < min) || (i != ch && v[i] > 60)) exit 1
        exit !($4 >= 0.6) }'
}
samples() { grep -c '^sampled' "$E2E_HOME/out"; }
sampled_since() { [ "$(samples)" -gt "$1" ]; }
sample() {
    local before
    before=$(samples)
    echo sample >&4
    wait_until sampled_since "$before" || fail "no sample"
}

# First run: the grid rule puts the windows (N = 4, K = 3: 426 x 266 cells) topmost first.
run_picker
[ "$(cell "$(id blue)")" = "5 0 416 266" ] || fail "blue cell: $(cell "$(id blue)")"
[ "$(cell "$(id green)")" = "431 0 842 266" ] || fail "green cell: $(cell "$(id green)")"
[ "$(cell "$(id red)")" = "857 0 1268 266" ] || fail "red cell: $(cell "$(id red)")"
[ "$(grep -c '^cell' "$E2E_HOME/out")" = 4 ] || fail "cells: $(grep '^cell' "$E2E_HOME/out")"
[ "$(cell 0x"$(xwininfo -root | awk '/Window id/ { print substr($4, 3) }')")" = "5 266 416 532" ] ||
    fail "desktop cell: $(grep '^cell' "$E2E_HOME/out")"
xprop -id "$(awk '/^picker/ { print $2 }' "$E2E_HOME/out")" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "the picker is not kept above"
# Each cell shows its window (at opacity 175 of 255 over the dimmed desktop).
dominant "$(id blue)" 3 150 || fail "blue cell shows $(colour "$(id blue)")"
dominant "$(id green)" 2 150 || fail "green cell shows $(colour "$(id green)")"
dominant "$(id red)" 1 150 || fail "red cell shows $(colour "$(id red)")"
# Hover lights the cell under the mouse to full opacity.
xdotool mousemove $(centre "$(id red)")
red_lit() {
    sample
    [ "$(colour "$(id red)" | cut -d' ' -f1)" -ge 245 ]
}
wait_until red_lit ||
    fail "hover did not light the red cell: $(colour "$(id red)")"
# A right click cancels.
xdotool click 3
wait_until grep -q '^picked' "$E2E_HOME/out" || fail "right click did not close the picker"
grep -q '^picked 0x0$' "$E2E_HOME/out" || fail "right click picked $(grep '^picked' "$E2E_HOME/out")"
exec 4>&-

# Escape cancels too (the picker has the keyboard once shown).
run_picker
xdotool key Escape
wait_until grep -q '^picked' "$E2E_HOME/out" || fail "Escape did not close the picker"
grep -q '^picked 0x0$' "$E2E_HOME/out" || fail "Escape picked $(grep '^picked' "$E2E_HOME/out")"
exec 4>&-

# Last run: the red window closes while the picker is open and leaves the grid.
run_picker
kill "$(cat "$E2E_HOME/red.pid")"
wait_until grep -q '^cells 3' "$E2E_HOME/out" || fail "the closed window stayed in the grid"
# A left click on the green cell picks it and brings it in front of the blue one.
xdotool mousemove $(centre "$(id green)") click 1
wait_until grep -q '^picked' "$E2E_HOME/out" || fail "left click did not close the picker"
picked=$(awk '/^picked/ { print $2 }' "$E2E_HOME/out")
[ "$((picked))" = "$(($(id green)))" ] || fail "picked $picked, not the green window $(id green)"
active() { [ "$(($(xprop -root _NET_ACTIVE_WINDOW | awk '{ print $NF }')))" = "$(($(id green)))" ]; }
wait_until active || fail "the green window was not activated"
geometry=$(xwininfo -id "$(id green)" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width/ { w = $NF } /Height/ { h = $NF } END { print x, y, w, h }')
in_front() { "$BIN/picker_probe" colour $geometry | grep -q '^colour 0 255 0 1.00'; }
wait_until in_front || fail "the green window is not in front: $("$BIN/picker_probe" colour $geometry)"
exec 4>&-

# A minimised window has no live picture: its cell shows its icon (magenta) over the title, not
# the window's own colour; a left click on it brings it back.
window minimised 00ffff 300x200+100+450 --title "Minimised window" --iconic --icon ff00ff
xprop -id "$(id minimised)" WM_STATE | grep -q Iconic || fail "the window did not start minimised"
run_picker
read -r l t r b < <(cell "$(id minimised)")
[ -n "$b" ] || fail "the minimised window has no cell: $(grep '^cell' "$E2E_HOME/out")"
side=$(((r - l) / 2 < (b - t) / 2 ? (r - l) / 2 : (b - t) / 2))
side=$((side < 96 ? side : 96))
icon_x=$((l + (r - l - side) / 2)) icon_y=$((t + (b - t - side) / 2 - side / 4))
icon=$("$BIN/picker_probe" colour $((icon_x + 4)) $((icon_y + 4)) $((side - 8)) $((side - 8)))
echo "$icon" | awk '{ exit !($2 >= 150 && $3 <= 60 && $4 >= 150 && $5 >= 0.9) }' ||
    fail "the minimised window's cell shows $icon where its icon belongs"
xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) click 1
wait_until grep -q '^picked' "$E2E_HOME/out" || fail "left click did not close the picker"
restored() { xwininfo -id "$(id minimised)" | grep -q 'Map State: IsViewable'; }
wait_until restored || fail "the picked minimised window was not restored"
exec 4>&-
echo "window picker: ok"
