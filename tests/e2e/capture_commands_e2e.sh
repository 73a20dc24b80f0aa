#!/usr/bin/env bash
# The capture commands of vimbra-send, run as the desktop entry's actions run them, in "Only
# capture" mode with lossless PNG:
# - with no program running and a PNG on the clipboard, "vimbra-send --clipboard" starts the
#   program, which stores the picture as a "Clipboard" capture;
# - "vimbra-send --area" opens the area selection over the screen; a drag over a window showing
#   a known picture stores that picture pixel for pixel;
# - "vimbra-send --active" with a solid window active stores that window with its frame (the
#   program's window is not brought forward first, or it would be the one captured), also when
#   no program runs and the one it starts comes up behind the window.
# Usage: capture_commands_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
SOLID_BIN="$bin"
source "$(dirname "$0")/solidwindows.sh"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1

captures_named() { find "$captures" -maxdepth 1 -name "*$1*.png" 2>/dev/null | wc -l; }
capture_count_is() { [ "$(captures_named "$1")" = "$2" ]; }
newest_capture() {
    find "$captures" -maxdepth 1 -name "*$1*.png" -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-
}
# send ACTION: runs the desktop entry's action as a launcher would (vimbra-send on the PATH); the
# command must be taken.
entry="$(dirname "$0")/../../data/vimbra-uploader.desktop"
send() {
    local cmd
    cmd=$(awk -v section="[Desktop Action $1]" '/^\[/ { in_it = ($0 == section) }
        in_it && /^Exec=/ { sub(/^Exec=/, ""); print }' "$entry")
    [ -n "$cmd" ] || fail "the desktop entry has no action $1"
    # shellcheck disable=SC2086 # the Exec line's words
    PATH="$bin:$PATH" $cmd >"$E2E_HOME/send.log" 2>&1 ||
        fail "$cmd failed ($?): $(cat "$E2E_HOME/send.log")"
}
# started: the program of this session that vimbra-send started.
started() {
    pgrep -x vimbra-uploader -U "$EUID" | while read -r p; do
        { tr "\0" "\n" <"/proc/$p/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$p"
    done
}

# The known picture in a window of another program, fed through a pipe that ends it at exit.
picture="$E2E_HOME/known.png"
mkfifo "$E2E_HOME/picture.in"
"$bin/e2e_picture" show "$picture" 240 160 1000 560 Pattern <"$E2E_HOME/picture.in" \
    >"$E2E_HOME/picture.log" 2>&1 &
shower=$!
E2E_PIDS+=($shower)
exec 7>"$E2E_HOME/picture.in"
wait_until grep -qx ready "$E2E_HOME/picture.log" || fail "picture window did not show"
pic=$(wait_window '^Pattern$' "$shower") || fail "no picture window"
read -r px py < <(xwininfo -id "$pic" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')

# --- No program runs: --clipboard starts it, and the clipboard's picture is stored.
xclip -selection clipboard -t image/png -i "$picture" >/dev/null 2>&1 &
E2E_PIDS+=($!)
clipboard_has_png() { timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
wait_until clipboard_has_png || fail "xclip did not take the clipboard"
[ -z "$(started)" ] || fail "a program runs before the test started one"
send paste-clipboard
pid=$(started)
[ -n "$pid" ] || fail "vimbra-send --clipboard started no program"
E2E_PIDS+=($pid)
wait_until capture_count_is Clipboard 1 || fail "no clipboard capture stored: $(ls "$captures" 2>&1)"
"$bin/e2e_picture" compare "$(newest_capture Clipboard)" "$picture" || fail "the clipboard capture differs"
win=$(wait_window 'Uploader' "$pid") || fail "no main window"
xdotool windowmove --sync "$win" 0 0

# --- --area: the area selection, a drag over the picture.
send capture-area
wait_window '^Cropped Capture$' >/dev/null ||
    fail "no area selection window after vimbra-send --area"
xdotool mousemove --sync "$px" "$py" mousedown 1
xdotool mousemove --sync $((px + 120)) $((py + 80))
xdotool mousemove --sync $((px + 239)) $((py + 159)) mouseup 1 # its last pixel
wait_until capture_count_is Capture 1 || fail "no area capture stored: $(ls "$captures")"
"$bin/e2e_picture" compare "$(newest_capture Capture)" "$picture" ||
    fail "the stored area is not the picture as the screen showed it"

# --- --active: the window active now, with its frame.
window solid 3366cc 200x120+640+80 --title Solid
xdotool windowactivate --sync "$(id solid)"
send capture-active
wait_until capture_count_is Solid 1 ||
    fail "the active window was not stored: $(ls "$captures"); $(cat "$E2E_HOME/send.log")"
read -r left right top bottom < <(xprop -id "$(id solid)" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
shot=$(newest_capture Solid)
size=$("$bin/e2e_picture" size "$shot")
[ "$size" = "$((200 + left + right))x$((120 + top + bottom))" ] ||
    fail "the active window's capture is $size, not the framed window"
"$bin/e2e_picture" fill "$E2E_HOME/solid.png" 200 120 3366cc
"$bin/e2e_picture" compare "$shot" "$E2E_HOME/solid.png" "$left" "$top" ||
    fail "the active window's capture does not show the window"
[ "$(find "$captures" -maxdepth 1 -name '*.png' | wc -l)" = 3 ] ||
    fail "other captures were stored: $(ls "$captures")"

# --- --active with no program running: the program it starts stays behind the active window.
wmctrl -i -c "$win"
gone() { ! kill -0 "$pid" 2>/dev/null; }
wait_until gone || fail "the program did not end when its window was closed"
xdotool windowactivate --sync "$(id solid)"
send capture-active
wait_until capture_count_is Solid 2 ||
    fail "no second capture of the active window: $(ls "$captures"); $(cat "$E2E_HOME/send.log")"
E2E_PIDS+=($(started))
shot=$(newest_capture Solid)
"$bin/e2e_picture" compare "$shot" "$E2E_HOME/solid.png" "$left" "$top" ||
    fail "the program started for --active captured another window than the active one"
exec 7>&-
echo "capture commands e2e: ok"
