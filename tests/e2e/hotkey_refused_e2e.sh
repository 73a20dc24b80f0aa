#!/usr/bin/env bash
# F11 held by another client, in the real program under Xvfb: the hot-key button shows a message
# box and the program minimises; brought back, the button can be used again (a second click
# shows the message again instead of doing nothing).
# Usage: hotkey_refused_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1

mkfifo "$E2E_HOME/holder.in"
"$bin/hotkey_holder" <"$E2E_HOME/holder.in" >"$E2E_HOME/holder.log" 2>&1 &
E2E_PIDS+=($!)
exec 8>"$E2E_HOME/holder.in"
wait_until grep -qx held "$E2E_HOME/holder.log" || fail "the holder did not take F11"

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
iconic() { xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
click() { # click X Y: a click at a position of the main window's client area
    wait_until viewable || fail "the main window is not on the screen"
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" "$1" "$2" click 1
    xdotool mousemove --sync 5 795
}
message_box() {
    visible_windows --pid "$pid" --name '.' 2>/dev/null | grep -vx "$win" |
        head -n 1 | grep .
}
confirm_box() { # confirm_box WHY-NOT: the message box comes up and is closed
    local box
    wait_until message_box >/dev/null || fail "$1"
    box=$(message_box)
    # Answered as a user does: once the window manager has made it the active window.
    box_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$box" ]; }
    wait_until box_active || fail "the message box did not become the active window"
    xdotool key Return
    box_gone() { ! visible_windows --pid "$pid" --name '.' | grep -qx "$box"; }
    wait_until box_gone || fail "the message box did not close"
}

for attempt in first second; do
    click 172 25 # ButtonSelectWindowHotKey
    [ "$attempt" = first ] && why="no message box for the refused F11" ||
        why="the hot-key button stayed disabled after the refused F11"
    confirm_box "$why"
    wait_until iconic || fail "the program did not minimise after the message"
    xdotool windowactivate --sync "$win"
    wait_until viewable || fail "the main window did not come back"
done
exec 8>&-
echo "hotkey refused e2e: ok"
