#!/usr/bin/env bash
# A large picture on the clipboard in the real program under Xvfb: another program offers an
# 8000 x 8000 PNG (64 megapixels, more than the toolkit's own image reader takes); the paste
# button stores it as a "Clipboard" capture of that size and colour, with no message box.
# Usage: clipboard_large_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1

big="$E2E_HOME/big.png"
"$bin/solid_png" write "$big" 8000 8000 3366cc || fail "cannot write the large picture"

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_until viewable || fail "the main window is not on the screen"
read -r wx wy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
xdotool mousemove --sync 5 795 # away, so no control shows its hover look
paste_look() { "$bin/e2e_picture" look $((wx + 196)) "$wy" 50 50; }
settled_look() { # the paste button's look once two looks in a row agree
    local last now _
    last=$(paste_look)
    for _ in $(seq 50); do
        now=$(paste_look)
        [ "$now" = "$last" ] && break
        last=$now
    done
    echo "$now"
}
disabled=$(settled_look) # nothing on the clipboard yet

xclip -selection clipboard -t image/png -i "$big" >/dev/null 2>&1 &
E2E_PIDS+=($!)
looks_enabled() { [ "$(paste_look)" != "$disabled" ]; }
wait_until looks_enabled || fail "the large picture did not enable the paste button"
xdotool windowactivate --sync "$win"
xdotool mousemove --sync --window "$win" 221 25 click 1 # ButtonPasteFromClipboard
xdotool mousemove --sync 5 795

captures="$XDG_DATA_HOME/Vimbra Uploader/Captures"
stored() { find "$captures" -maxdepth 1 -name '*Clipboard*.png' | grep .; }
other_window() { visible_windows --pid "$pid" --name '.' 2>/dev/null | grep -vx "$win" | grep -q .; }
for _ in $(seq 1200); do # preparing 64 megapixels takes a while on a slow machine
    stored >/dev/null && break
    other_window && fail "a message box came up instead of the capture"
    sleep 0.1
done
shot=$(stored) || fail "no clipboard capture stored: $(ls "$captures")"
[ "$(echo "$shot" | wc -l)" = 1 ] || fail "more than one capture: $shot"
"$bin/solid_png" check "$shot" 8000 8000 3366cc || fail "the stored capture is not the picture"
other_window && fail "a message box came up after the capture"
echo "clipboard large e2e: ok"
