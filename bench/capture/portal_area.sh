#!/usr/bin/env bash
# `vimbra-send --area` -> the area selection window shown, through the Screenshot portal in a
# headless desktop, the program already running. Prints every round and the median, in ms.
# "Shown" is seen from outside the program:
# - GNOME: the shell's first frame of the window titled "Cropped Capture" (a hook put into the
#   shell through its Eval call; the test session runs it in unsafe mode);
# - sway: sway's window event for it (the window mapped; sway draws it in its next frame).
# Usage: bench/capture/portal_area.sh gnome|sway BIN_DIR [ROUNDS]   (default 10 rounds)
source "$(dirname "$0")/../../tests/wayland/wlsession.sh"
kind=$1 bin=$2 rounds=${3:-10}
# shellcheck disable=SC2034 # read by wlsession.sh
WL_SWAY_EXTRA='for_window [app_id=".*"] floating enable'
wl_start "$kind"
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu
[ "$kind" = gnome ] && in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" allow-screenshots
wl_input_start
wl_hostemu
wl_preferences ModeBox_ItemIndex=1 PopupMenu2_Tag=1
# The portal started before the first round, as on a desktop that has been up for a while.
wl_shot "$WL_DIR/out/warm.png"
wl_program
wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"

shell_eval() {
    in_session gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1"
}
case "$kind" in
gnome)
    # Wall-clock microseconds of each first frame of a selection window, kept in the shell.
    shell_eval 'globalThis.vimbraShown = [];
        global.display.connect("window-created", (display, window) => {
            const actor = window.get_compositor_private();
            actor.connect("first-frame", () => {
                if (window.get_title() === "Cropped Capture")
                    globalThis.vimbraShown.push(imports.gi.GLib.get_real_time());
            });
        }); true' | grep -q "(true, 'true')" || fail "the shell took no hook"
    shown_times() { shell_eval 'globalThis.vimbraShown.join(" ")' | sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"; }
    ;;
sway)
    in_session swaymsg -t subscribe -m '["window"]' 2>>"$WL_DIR/out/subscribe.log" | /usr/bin/python3 -u -c '
import json, sys, time
for line in sys.stdin:
    event = json.loads(line)
    if event.get("change") in ("new", "title") and event["container"].get("name") == "Cropped Capture":
        print(int(time.time() * 1e6), flush=True)' >"$WL_DIR/out/shown.txt" &
    WL_PIDS+=($!)
    shown_times() { tr '\n' ' ' <"$WL_DIR/out/shown.txt"; }
    ;;
esac
selecting() { wl_window "Cropped Capture" >/dev/null; }
settled() { ! selecting && wl_program_shown; }
captures() { find "$(wl_captures)" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures)" -ge "$1" ]; }

times=()
for round in $(seq "$rounds"); do
    wait_until settled || fail "the program did not come back after round $((round - 1))"
    before=$(wc -w <<<"$(shown_times)")
    start=$(date +%s%6N)
    wl_send --area || fail "vimbra-send --area failed: $(wl_logs)"
    seen() { [ "$(wc -w <<<"$(shown_times)")" -gt "$before" ]; }
    wait_until seen || fail "round $round: no selection window shown: $(wl_logs)"
    read -r -a all <<<"$(shown_times)"
    times+=($(((all[before] - start) / 1000)))
    echo "round $round: ${times[-1]} ms"
    # A small area ends the selection (stored as a capture). A drag that comes before the window
    # takes the pointer is lost: dragged again while the selection stays open.
    wait_until selecting || fail "round $round: the selection window is not listed"
    ended() {
        selecting && wl_drag 100 200 110 210
        wait_until -t 1 captures_reach "$round"
    }
    wait_until ended || fail "round $round: nothing stored: $(wl_logs)"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "$kind: vimbra-send --area to the selection window shown: median $median ms of $rounds"
