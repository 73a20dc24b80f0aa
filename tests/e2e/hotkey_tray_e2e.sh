#!/usr/bin/env bash
# F11 with a system tray: the hot-key button minimises the window, which goes into the tray;
# F11 captures the active window and the main window comes back, round after round (a window
# manager's "hidden" mark or Qt's iconic start state left on the window would keep it out of
# sight once it is mapped again). Each round stores one capture.
# Usage: hotkey_tray_e2e.sh BIN_DIR
# Run by hand (not in ctest): under load its first round still fails now and then.
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
    --SetDockType true --transparent false >"$E2E_HOME/trayer.log" 2>&1 &
E2E_PIDS+=($!)
tray_panel() { xdotool search --classname '^panel$' 2>/dev/null | head -n 1 | grep .; }
wait_until tray_panel >/dev/null || fail "the tray did not start: $(cat "$E2E_HOME/trayer.log")"
xmessage -title target -geometry 300x200+600+300 target >/dev/null 2>&1 &
E2E_PIDS+=($!)
"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
win=$(wait_window ' Uploader v' "$program") || fail "no main window"
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable; }
# Hidden into the tray: withdrawn, so the window manager has let it go (as by the time a user
# presses F11).
withdrawn() { hidden && ! xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'window state'; }
# The icon in the tray means a minimised window goes into it.
tray_icon() { xwininfo -tree -id "$(tray_panel)" 2>/dev/null | grep -q '("vimbra-uploader" '; }
wait_until tray_icon || fail "no icon in the tray"
captures() { find "$captures" -type f 2>/dev/null | wc -l; }
captures_are() { [ "$(captures)" -eq "$1" ]; }
for round in 1 2 3 4 5 6 7 8; do
    wait_until viewable || fail "round $round: the window is not shown"
    # The hot-key button (147,0 50 x 50).
    xdotool mousemove --window "$win" 172 25 click 1
    wait_until withdrawn || fail "round $round: the window did not go into the tray"
    xdotool key F11
    wait_until captures_are "$round" || fail "round $round: $(captures) captures stored"
    wait_until viewable ||
        fail "round $round: the window did not come back: $(xprop -id "$win" WM_HINTS _NET_WM_STATE WM_STATE)"
done
echo "hot-key tray e2e: ok"
