#!/usr/bin/env bash
# The window picker of the real program under Xvfb, in "Only capture" mode with lossless PNG:
# three windows of known colours, the blue one covering part of the green one.
# - "Select a window" opens the picker; a right click cancels and nothing is stored;
# - a left click on the green window's cell stores that window with its frame, its client area
#   all green although the blue window covered part of it before the pick.
# Usage: picker_capture_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession # 1280 x 800
start_hostemu "$bin"
SOLID_BIN=$bin
source "$(dirname "$0")/solidwindows.sh"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
cat >>"$conf" <<'INI'
[General]
ModeBox_ItemIndex=1
OptCheckNewVersion_Checked=false
SizeOriginal_Checked=true
Size800_Checked=false
Size1200_Checked=false
Size1600_Checked=false
SizeResizeIf_Checked=false
QPNG_Checked=true
QJpeg100_Checked=false
QJpeg85_Checked=false
QLower_Checked=false
INI
captures="$XDG_DATA_HOME/Vimbra Uploader/Captures"

wait_wm_manages
window red ff0000 600x400+0+0 --title "Red window"
window green 00ff00 600x400+300+200 --title "Green window"
window blue 0000ff 500x400+650+50 --title "Blue window" # covers part of the green one

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
captures_now() { find "$captures" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }

# open_picker: clicks "Select a window"; prints the picker's window id once it covers the screen.
picker_shown() {
    local w
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name '^DwmWindows$' | head -n 1)
    [ -n "$w" ] && xwininfo -id "$w" | grep -q 'Width: 1280' && echo "$w"
}
open_picker() {
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" 123 25 click 1 # ButtonSelectAeroWindow
    wait_until picker_shown >/dev/null || fail "the picker did not open"
    picker_shown
}

# green_centre PICKER: the centre of the green window's cell by the grid rule, from the window
# list as the picker read it (topmost first, the picker itself left out, N counting every
# listed window and only titled ones taking a cell).
green_centre() {
    local n=0 titled=() wid rest k w h i
    while read -r wid rest; do
        [ "$((wid))" = "$(($1))" ] && continue
        n=$((n + 1))
        [ -n "$rest" ] && titled+=("$((wid))")
    done < <("$bin/picker_probe" list)
    k=1
    while [ $((k * k)) -lt $((n + 1)) ]; do k=$((k + 1)); done
    w=$((1280 / k)) h=$((800 / k))
    for i in "${!titled[@]}"; do
        [ "${titled[$i]}" = "$(($(id green)))" ] || continue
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
wait_until blue_covers || fail "the blue window does not cover the green one: $("$bin/picker_probe" colour 680 240 100 60; xwininfo -id $win | grep -e -geometry)"

# --- A right click cancels: the picker closes, nothing is captured.
picker=$(open_picker)
read -r gx gy < <(green_centre "$picker") || fail "the green window has no cell: $("$bin/picker_probe" list)"
wait_until shows_green "$gx" "$gy" ||
    fail "the green cell at $gx,$gy shows $("$bin/picker_probe" colour $((gx - 40)) $((gy - 40)) 80 80)"
xdotool mousemove --sync "$gx" "$gy" click 3
wait_until picker_closed "$picker" || fail "a right click did not close the picker"
viewable "$win" || fail "a cancelled pick took the main window off the screen"
blue_covers || fail "a cancelled pick raised the green window"

# --- A left click on the green cell stores the green window with its frame.
picker=$(open_picker)
read -r gx gy < <(green_centre "$picker") || fail "the green window has no cell"
wait_until shows_green "$gx" "$gy" || fail "the green cell does not show green"
xdotool mousemove --sync "$gx" "$gy" click 1
stored() { [ "$(captures_now)" -ge 1 ]; }
wait_until stored || fail "no capture stored: $(cat "$E2E_HOME/program.log")"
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
echo "picker capture e2e: ok"
