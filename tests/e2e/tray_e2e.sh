#!/usr/bin/env bash
# The tray: with a system tray running (trayer), the program's icon is embedded in it; minimising
# the window takes it out of the window manager's client list (no taskbar entry); vimbra-send
# with no files brings it back; the last item of the icon's menu ("Exit") ends the program, also
# while the window is hidden in the tray.
# Usage: tray_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
# The emulator notes each request: the version check shows when the first tick has run.
start_hostemu "$bin" --events "$E2E_HOME/events"

trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 \
    --SetDockType true --transparent false >"$E2E_HOME/trayer.log" 2>&1 &
E2E_PIDS+=($!)
tray_panel() { xdotool search --classname '^panel$' 2>/dev/null | head -n 1 | grep .; }
wait_until tray_panel >/dev/null || fail "the tray did not start: $(cat "$E2E_HOME/trayer.log")"
panel=$(tray_panel)

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
# The program has two windows here (the icon's too): both the process and the title must match.
win=$(wait_window ' Uploader v' "$program") || fail "no main window"

# hex ID: the window id as xprop and xwininfo print it.
hex() { printf '0x%x' "$1"; }
# The program's icon: a window of the program's class inside the tray's panel.
tray_icon() {
    xwininfo -tree -id "$panel" 2>/dev/null |
        awk '/\("vimbra-uploader" / { print $1; found = 1; exit } END { exit !found }'
}
wait_until tray_icon >/dev/null || fail "no icon in the tray: $(xwininfo -tree -id "$panel")"
icon=$(($(tray_icon)))

listed() { xprop -root _NET_CLIENT_LIST | grep -qi "$(hex "$win")\b"; }
not_listed() { ! listed; }
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_until listed || fail "the main window is not in the client list: $(xprop -root _NET_CLIENT_LIST)"

# The first tick (half a second after start) restores a minimised window and then checks for a
# new version: minimising starts once it has run.
first_tick() { grep -qx 'request version' "$E2E_HOME/events" 2>/dev/null; }
wait_until first_tick || fail "the first tick did not run"

# Minimise: the window leaves the client list (the taskbar) and is unmapped.
xdotool windowminimize "$win"
wait_until not_listed || fail "the minimised window is still in the client list"
viewable && fail "the minimised window is still mapped"

# vimbra-send with no files brings it back.
"$bin/vimbra-send" >"$E2E_HOME/send.log" 2>&1 || fail "vimbra-send failed: $(cat "$E2E_HOME/send.log")"
wait_until listed || fail "vimbra-send did not bring the window back"
wait_until viewable || fail "the window came back unmapped"

# Hidden again, the menu's last item ends the program.
xdotool windowminimize "$win"
wait_until not_listed || fail "the window did not go back into the tray"
menu_open() { [ -n "$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | grep -vx "$icon")" ]; }
# A click the tray host passes on before the icon is ready is lost: clicked again until the menu
# shows.
open_menu() {
    local _
    icon=$(($(tray_icon))) || return 1
    xdotool mousemove --window "$icon" 4 4 click 3
    for _ in $(seq 20); do
        menu_open && return 0
        sleep 0.1
    done
    return 1
}
for _ in $(seq 10); do
    open_menu && break
done
menu_open || fail "no menu on the tray icon"
xdotool key Up Return
timeout 20 tail --pid="$program" -f /dev/null || fail "Exit did not end the program"
wait "$program" || fail "the program ended with status $?: $(cat "$E2E_HOME/program.log")"
echo "tray e2e: ok"
