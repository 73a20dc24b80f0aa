#!/usr/bin/env bash
# Captures of the real program under Xvfb, in "Only capture" mode with lossless PNG:
# - an area dragged from bottom-right to top-left over a window showing a known picture, partly
#   under the main window, is stored pixel for pixel as the screen showed it (the main window is
#   not in it), and the main window comes back where it was;
# - F11 after the hot-key button stores the active window with its frame, once; the next F11
#   reaches that window again;
# - another client holding F11: the hot-key button shows a message box;
# - a PNG put on the clipboard by another program enables the paste button and is stored as a
#   "Clipboard" capture; text on the clipboard disables the button.
# Usage: capture_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1

# The known picture in a window of another program.
picture="$E2E_HOME/known.png"
show_known_picture "$bin" "$picture" 240 160 400 300 Pattern

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"

# click X Y: a click at a position of the main window's client area.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
# place ID: the client area's top-left corner on the screen.
place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
click() {
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" "$1" "$2" click 1
    xdotool mousemove --sync 5 795 # away, so no control shows its hover look
}
# captures_named TEXT: how many stored captures have TEXT in their name.
captures_named() {
    find "$captures" -maxdepth 1 -name "*$1*.png" 2>/dev/null | wc -l
}
capture_count_is() { [ "$(captures_named "$1")" = "$2" ]; }
newest_capture() {
    find "$captures" -maxdepth 1 -name "*$1*.png" -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-
}

# --- An area over the picture, the main window lying over part of it.
xdotool windowmove --sync "$win" 500 360
xdotool windowactivate --sync "$win"
read -r wx wy < <(place "$win")
[ "$wx" -lt $((px + 240)) ] && [ "$wy" -lt $((py + 160)) ] || fail "the main window does not cover the picture"
click 74 25 # ButtonCaptureArea
wait_window '^Cropped Capture$' >/dev/null ||
    fail "no area selection window"
xdotool mousemove --sync $((px + 239)) $((py + 159)) mousedown 1 # its last pixel
xdotool mousemove --sync $((px + 120)) $((py + 80))
xdotool mousemove --sync "$px" "$py" mouseup 1
wait_until capture_count_is Capture 1 || fail "no area capture stored: $(ls "$captures")"
"$bin/e2e_picture" compare "$(newest_capture Capture)" "$picture" ||
    fail "the stored area is not the picture as the screen showed it"
# Back where it was, once the window manager shows it again.
wait_until viewable "$win" || fail "the main window did not come back"
[ "$(place "$win")" = "$wx $wy" ] || fail "the main window came back at $(place "$win"), not at $wx $wy"

# --- F11 captures the active window with its frame, once.
click 172 25 # ButtonSelectWindowHotKey
wait_until iconic "$win" || fail "the program did not minimise"
xdotool windowactivate --sync "$pic"
xdotool key F11
wait_until capture_count_is Pattern 1 || fail "no hot-key capture stored: $(ls "$captures")"
grep -q 'key F11' "$E2E_HOME/picture.log" && fail "F11 reached the window while the program held it"
read -r left right top bottom < <(xprop -id "$pic" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
shot=$(newest_capture Pattern)
size=$("$bin/e2e_picture" size "$shot")
[ "$size" = "$((240 + left + right))x$((160 + top + bottom))" ] ||
    fail "hot-key capture is $size, not the framed window"
"$bin/e2e_picture" compare "$shot" "$picture" "$left" "$top" || fail "the framed capture lacks the picture"
# Given back after the first press: the next F11 reaches the window, and nothing is stored.
xdotool windowactivate --sync "$pic"
xdotool key F11
wait_until grep -q 'key F11' "$E2E_HOME/picture.log" || fail "F11 was not given back"
capture_count_is Pattern 1 || fail "a second F11 stored another capture"

# --- Another client holds F11: the hot-key button says so.
mkfifo "$E2E_HOME/holder.in"
"$bin/hotkey_holder" <"$E2E_HOME/holder.in" >"$E2E_HOME/holder.log" 2>&1 &
E2E_PIDS+=($!)
exec 8>"$E2E_HOME/holder.in"
wait_until grep -qx held "$E2E_HOME/holder.log" || fail "the holder did not take F11"
xdotool windowactivate --sync "$win"
click 172 25
other_window() { visible_windows --pid "$pid" --name '.' | grep -vx "$win" | head -n 1 | grep .; }
wait_until other_window >/dev/null || fail "no message box"
box=$(other_window)
# (Its text is checked by the capture widget tests.)
xdotool windowfocus --sync "$box" key Return
box_gone() { ! visible_windows --pid "$pid" --name '.' | grep -qx "$box"; }
wait_until box_gone || fail "the message box did not close"
# The program minimises anyway; only then can it be brought back.
wait_until iconic "$win" || fail "the program did not minimise after the message"
exec 8>&- # the holder ends

# --- Clipboard pictures.
xdotool windowactivate --sync "$win"
wait_until viewable "$win" || fail "the main window did not come back"
read -r wx wy < <(place "$win")
paste_look() { "$bin/e2e_picture" look $((wx + 196)) "$wy" 50 50; }
# settled_look: the paste button's look once two looks in a row agree (the window may still be
# drawing itself after coming back).
settled_look() {
    local last now _
    last=$(paste_look)
    for _ in $(seq 50); do
        now=$(paste_look)
        [ "$now" = "$last" ] && break
        last=$now
    done
    echo "$now"
}
offer() { # offer TYPE FILE: another program serves the clipboard
    xclip -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
}
printf 'plain text' >"$E2E_HOME/text.txt"
offer UTF8_STRING "$E2E_HOME/text.txt"
wait_until bash -c "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = 'plain text' ]" || fail "xclip did not take the clipboard"
disabled=$(settled_look)
offer image/png "$picture"
looks_enabled() { [ "$(paste_look)" != "$disabled" ]; }
wait_until looks_enabled || fail "a picture on the clipboard did not enable the paste button"
click 221 25 # ButtonPasteFromClipboard
wait_until capture_count_is Clipboard 1 || fail "no clipboard capture stored: $(ls "$captures")"
"$bin/e2e_picture" compare "$(newest_capture Clipboard)" "$picture" || fail "the clipboard capture differs"
# Text disables the button: a click then does nothing (no "Clipboard error" box stops the next
# capture), and the next picture is the second capture.
offer UTF8_STRING "$E2E_HOME/text.txt"
looks_disabled() { [ "$(paste_look)" = "$disabled" ]; }
wait_until looks_disabled || fail "text on the clipboard did not disable the paste button"
click 221 25
offer image/png "$picture"
wait_until looks_enabled || fail "the paste button stayed disabled"
click 221 25
wait_until capture_count_is Clipboard 2 || fail "the capture after a disabled click was not stored"
exec 7>&-
echo "capture e2e: ok"
