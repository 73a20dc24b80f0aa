#!/usr/bin/env bash
# The window picker of the real program under Xvfb, in "Only capture" mode with lossless PNG:
# three windows of known colours, the blue one covering part of the green one.
# - "Select a window" opens the picker; a right click cancels and nothing is stored;
# - a left click on the green window's cell stores that window with its frame, its client area
#   all green although the blue window covered part of it before the pick;
# - the desktop's cell stores the whole screen; a minimised window's cell brings it back and
#   stores it.
# Usage: picker_capture_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession # 1280 x 800
start_hostemu "$bin"
SOLID_BIN=$bin
source "$(dirname "$0")/solidwindows.sh"
only_capture_png

window red ff0000 600x400+0+0 --title "Red window"
window green 00ff00 600x400+300+200 --title "Green window"
window blue 0000ff 500x400+650+50 --title "Blue window" # covers part of the green one

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
captures_now() { find "$captures" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures_now)" -ge "$1" ]; }

# open_picker: clicks "Select a window"; prints the picker's window id once it covers the screen.
picker_shown() {
    local w
    w=$(visible_windows --pid "$pid" --name '^DwmWindows$' | head -n 1)
    [ -n "$w" ] && xwininfo -id "$w" | grep -q 'Width: 1280' && echo "$w"
}
open_picker() {
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" 123 25 click 1 # ButtonSelectAeroWindow
    wait_until picker_shown >/dev/null || fail "the picker did not open"
    picker_shown
}

# cell_centre PICKER ID: the centre of the window's cell by the grid rule, from the window list
# as the picker read it (topmost first, the picker itself left out, N counting every listed
# window and only titled ones taking a cell, the desktop's cell last).
cell_centre() {
    local n=0 titled=() wid rest k w h i
    while read -r wid rest; do
        [ "$((wid))" = "$(($1))" ] && continue
        n=$((n + 1))
        [ -n "$rest" ] && titled+=("$((wid))")
    done < <("$bin/picker_probe" list)
    titled+=("$(($(xwininfo -root | awk '/Window id/ { print $4 }')))")
    k=1
    while [ $((k * k)) -lt $((n + 1)) ]; do k=$((k + 1)); done
    w=$((1280 / k)) h=$((800 / k))
    for i in "${!titled[@]}"; do
        [ "${titled[$i]}" = "$(($2))" ] || continue
        echo "$((i % k * w + w / 2)) $((i / k * h + h / 2))"
        return 0
    done
    return 1
}
# shows_green X Y: the screen is mostly green around the point.
shows_green() {
    "$bin/picker_probe" colour $(($1 - 40)) $(($2 - 40)) 80 80 |
        awk '{ exit !($3 >= 150 && $2 <= 60 && $4 <= 60 && $5 >= 0.9) }'
}
picker_closed() { ! viewable "$1"; }

blue_covers() { "$bin/picker_probe" colour 680 240 100 60 | grep -q '^colour 0 0 255 1.00'; }
wait_until blue_covers || fail "the blue window does not cover the green one: $("$bin/picker_probe" colour 680 240 100 60)"

# --- A right click cancels: the picker closes, nothing is captured.
picker=$(open_picker)
read -r gx gy < <(cell_centre "$picker" "$(id green)") || fail "the green window has no cell: $("$bin/picker_probe" list)"
wait_until shows_green "$gx" "$gy" ||
    fail "the green cell at $gx,$gy shows $("$bin/picker_probe" colour $((gx - 40)) $((gy - 40)) 80 80)"
xdotool mousemove --sync "$gx" "$gy" click 3
wait_until picker_closed "$picker" || fail "a right click did not close the picker"
viewable "$win" || fail "a cancelled pick took the main window off the screen"
blue_covers || fail "a cancelled pick raised the green window"

# --- A left click on the green cell stores the green window with its frame.
picker=$(open_picker)
read -r gx gy < <(cell_centre "$picker" "$(id green)") || fail "the green window has no cell"
wait_until shows_green "$gx" "$gy" || fail "the green cell does not show green"
xdotool mousemove --sync "$gx" "$gy" click 1
wait_until captures_reach 1 || fail "no capture stored: $(cat "$E2E_HOME/program.log")"
# Had the cancelled pick stored anything, it would be here too.
[ "$(captures_now)" = 1 ] || fail "captures: $(ls "$captures")"
shot=$(find "$captures" -maxdepth 1 -name '*.png')
case "$(basename "$shot")" in *Green\ window*) ;; *) fail "the capture is not named after the green window: $shot" ;; esac
read -r left right top bottom < <(xprop -id "$(id green)" _NET_FRAME_EXTENTS | tr -d ',' | awk '{ print $3, $4, $5, $6 }')
[ "$((top))" -gt 0 ] || fail "the green window has no frame to capture"
size=$("$bin/e2e_picture" size "$shot")
[ "$size" = "$((600 + left + right))x$((400 + top + bottom))" ] ||
    fail "the capture is $size, not the green window with its frame"
"$bin/e2e_picture" fill "$E2E_HOME/green.png" 600 400 00ff00
"$bin/e2e_picture" compare "$shot" "$E2E_HOME/green.png" "$left" "$top" ||
    fail "the captured client area is not all green"

# pick ID COUNT: opens the picker, clicks the window's cell and waits for the COUNTth capture;
# prints the newest capture.
pick() {
    local picker x y
    picker=$(open_picker)
    read -r x y < <(cell_centre "$picker" "$1") || fail "$1 has no cell: $("$bin/picker_probe" list)"
    xdotool mousemove --sync "$x" "$y" click 1
    wait_until captures_reach "$2" || fail "no capture after picking $1: $(ls "$captures")"
    find "$captures" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-
}

# --- The desktop's cell captures the whole screen.
shot=$(pick "$(xwininfo -root | awk '/Window id/ { print $4 }')" 2)
[ "$("$bin/e2e_picture" size "$shot")" = 1280x800 ] || fail "the desktop capture is not the screen"

# --- A minimised window is brought back and captured.
window minimised 00ffff 300x200+100+450 --title "Minimised window" --iconic
shot=$(pick "$(id minimised)" 3)
read -r left right top bottom < <(xprop -id "$(id minimised)" _NET_FRAME_EXTENTS | tr -d ',' | awk '{ print $3, $4, $5, $6 }')
"$bin/e2e_picture" fill "$E2E_HOME/cyan.png" 300 200 00ffff
"$bin/e2e_picture" compare "$shot" "$E2E_HOME/cyan.png" "$left" "$top" ||
    fail "the minimised window's capture lacks its client area"
echo "picker capture e2e: ok"
