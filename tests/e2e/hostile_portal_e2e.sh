#!/usr/bin/env bash
# The area capture through a desktop portal that misbehaves: the real program drawn through X11
# under Xvfb, in a session that names a Wayland display (so it takes its pictures through the
# portal), on a private session bus that starts no service of the machine, where a fake portal
# (desktop_bus.py) takes "vimbra-send --area"'s Screenshot request and then
# - leaves the bus: the window comes back with "Capture Error: ... left the session bus ...";
# - answers Response with a single string: the window comes back with "Capture Error: ...
#   answered in a form it does not use (s)";
# - never answers: the window stays hidden until "vimbra-send" without files brings it back,
#   with no message, and the request is closed on the portal.
# After each, the next "vimbra-send --area" asks the portal again (a portal that answers: the
# area selection opens over its picture), so no wait is left behind. The message box's text is
# read from the program's accessible objects, which its toolkit puts on the same bus.
# Usage: hostile_portal_e2e.sh BIN_DIR
# shellcheck disable=SC2119 # the session's helpers take optional arguments
source "$(dirname "$0")/xsession.sh"
bin="$1"
desktop_bus="$(cd "$(dirname "$0")" && pwd)/desktop_bus.py"
if ! /usr/bin/python3 -c 'import dbus, dbus.mainloop.glib, gi' 2>/dev/null; then
    echo "SKIP: python3-dbus or python3-gi is not installed"
    exit 77
fi
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1

# A session bus that offers no service of the machine: what answers there is this test's own.
cat >"$E2E_HOME/bus.conf" <<'CONF'
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow receive_type="*"/><allow own="*"/>
</policy></busconfig>
CONF
dbus-daemon --config-file="$E2E_HOME/bus.conf" --nofork --nopidfile --print-address=4 \
    4>"$E2E_HOME/bus" >"$E2E_HOME/bus.log" 2>&1 &
E2E_PIDS+=("$!")
wait_until test -s "$E2E_HOME/bus" || fail "the session bus did not start: $(cat "$E2E_HOME/bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_HOME/bus")
# No compositor listens there: the name alone makes it a Wayland session to the program.
export DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=vimbra-e2e-no-compositor QT_QPA_PLATFORM=xcb
desktop() { /usr/bin/python3 "$desktop_bus" "$@"; }

# The picture a well-behaved portal gives: the whole screen in one colour.
"$bin/e2e_picture" fill "$E2E_HOME/screen.png" 1280 800 336699

# start_portal MODE: a fresh fake portal on the bus in place of the last one; its notes go to
# $portal_log.
round=0 portal_pid="" portal_log=""
start_portal() {
    stop_portal
    round=$((round + 1))
    portal_log="$E2E_HOME/portal-$round-$1.log"
    : >"$portal_log"
    /usr/bin/python3 "$desktop_bus" portal "$1" "$portal_log" "$E2E_HOME/screen.png" \
        >>"$E2E_HOME/portal.out" 2>&1 &
    portal_pid=$!
    E2E_PIDS+=("$portal_pid")
    wait_until grep -qx ready "$portal_log" ||
        fail "the fake portal ($1) did not start: $(cat "$E2E_HOME/portal.out")"
}
stop_portal() {
    [ -n "$portal_pid" ] || return 0
    kill "$portal_pid" 2>/dev/null || true
    wait "$portal_pid" 2>/dev/null || true
}
portal_gone() { ! kill -0 "$portal_pid" 2>/dev/null; }
# asked: the portal of this round took exactly one screenshot request, not an interactive one.
asked() {
    [ "$(grep -c '^screenshot ' "$portal_log")" = 1 ] || return 1
    grep -q '^screenshot .* interactive=0$' "$portal_log" ||
        fail "the screenshot was asked for interactive: $(cat "$portal_log")"
}
request() { awk '/^screenshot / { print $2 }' "$portal_log"; }
area() {
    "$bin/vimbra-send" --area >"$E2E_HOME/send.log" 2>&1 ||
        fail "vimbra-send --area failed ($?): $(cat "$E2E_HOME/send.log")"
}

# The program finds the portal on the bus as it starts, and the accessibility bus's launcher.
/usr/bin/python3 "$desktop_bus" a11y-bus >"$E2E_HOME/a11y.out" 2>&1 &
E2E_PIDS+=("$!")
wait_until grep -qx ready "$E2E_HOME/a11y.out" ||
    fail "the accessibility bus's launcher did not start: $(cat "$E2E_HOME/a11y.out")"
start_portal answer
"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
win=$(wait_window 'Uploader' "$pid") || fail "no main window"
viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# message_box: the program's message box (a dialog window other than the area selection).
message_box() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" --name '.' 2>/dev/null); do
        [ "$w" = "$win" ] && continue
        xprop -id "$w" WM_NAME 2>/dev/null | grep -q '"Cropped Capture"' && continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
            echo "$w" && return 0
    done
    return 1
}
# alert_says TEXT: a message box of the program shows a line that TEXT (a regular expression)
# matches whole.
# Read whole first: grep -q stops reading at the first match, and a reader cut off fails the pipe.
alert_says() {
    local text
    text=$(desktop alerts "$pid" 2>/dev/null) || return 1
    grep -qx -- "$1" <<<"$text"
}
selection() { xdotool search --onlyvisible --pid "$pid" --name '^Cropped Capture$' 2>/dev/null | grep .; }

# recovers LABEL: a portal that answers is asked for the next --area, the area selection opens
# over its picture, and a click there (no area: nothing chosen) brings the window back. A message
# box still open would have dropped the command.
recovers() {
    start_portal answer
    area
    wait_until asked || fail "$1: the next --area did not ask the portal: $(cat "$E2E_HOME/program.log")"
    wait_until selection >/dev/null || fail "$1: no area selection after the portal answered"
    xdotool mousemove 300 300 click 1
    wait_until viewable || fail "$1: the window did not come back after the selection"
    stop_portal
}
recovers "at start"

# The portal dies, or answers in the wrong form: the wait ends with the reason in a message box.
for fault in "die|left the session bus before it answered" \
    "wrong-form|answered in a form it does not use (s)"; do
    mode=${fault%%|*} reason=${fault#*|}
    start_portal "$mode"
    area
    wait_until asked || fail "$mode: --area did not ask the portal"
    [ "$mode" != die ] || wait_until portal_gone || fail "die: the fake portal did not end"
    wait_until viewable || fail "$mode: the window did not come back: $(cat "$E2E_HOME/program.log")"
    wait_until message_box >/dev/null || fail "$mode: no message box"
    box=$(message_box)
    wait_until alert_says "Capture Error: .*$reason" || fail "$mode: the message box does not say" \
        "\"Capture Error: ... $reason\" but: $(desktop alerts "$pid" 2>&1)"
    xdotool windowactivate --sync "$box" key Return
    box_gone() { ! xdotool search --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -qx "$box"; }
    wait_until box_gone || fail "$mode: the message box did not close"
    stop_portal
    recovers "$mode"
done

# The portal never answers: the capture waits with the window hidden, until a show request.
start_portal silent
area
wait_until asked || fail "silent: --area did not ask the portal"
viewable && fail "silent: the window is on the screen while the capture waits"
"$bin/vimbra-send" >"$E2E_HOME/send.log" 2>&1 ||
    fail "vimbra-send failed ($?): $(cat "$E2E_HOME/send.log")"
wait_until viewable || fail "silent: vimbra-send did not bring the window back"
wait_until grep -qx "close $(request)" "$portal_log" ||
    fail "silent: the request was not closed: $(cat "$portal_log")"
stop_portal
recovers silent
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$E2E_HOME/program.log")"
echo "hostile portal e2e: ok"
