#!/usr/bin/env bash
# Start-up benchmark: time from exec to the main window mapped, and resident memory after 3 s
# idle, for vimbra-uploader and, side by side in the same run, a minimal Qt Widgets program
# showing one empty window of the same size. Runs alternate; the first of each is a warm-up.
# Runs on a private Xvfb without a window manager (a top-level map then shows on the root) and
# a private session bus, as every desktop has one (without it, the first program to touch the
# bus waits for dbus-launch to start one); the host emulator answers the version check on
# loopback.
# Two more rows put the figures in context: the program with the version check unticked, and the
# minimal window holding one line of text.
# Usage: bench/startup/run_startup_bench.sh BUILD_DIR [ROUNDS] [OTHER_PROGRAM]
# OTHER_PROGRAM, another build of vimbra-uploader, joins the rounds for a before/after figure.
set -euo pipefail
bin="$(cd "$1" && pwd)/bin"
rounds="${2:-15}"
other="${3:-}"
idle_ms=3000

home=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# Xvfb picks a free display; when another server takes the same one at the same moment it
# gives up without a number, and is started again.
display=
for _ in 1 2 3; do
    rm -f "$home/displayfd"
    mkfifo "$home/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/displayfd" >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 display <"$home/displayfd" || true
    [ -n "$display" ] && break
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
# A bus that starts no service of the machine (another desktop's notification or tray service
# would take part in the measurement).
cat >"$home/bus.conf" <<'CONF'
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow receive_type="*"/><allow own="*"/>
</policy></busconfig>
CONF
dbus-daemon --config-file="$home/bus.conf" --nofork --nopidfile --print-address=4 4>"$home/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$home/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$home/bus")
"$bin/vimbra-hostemu" --port 0 --store "$home/pictures" \
    --write-config "$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf" >"$home/hostemu.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^written to' "$home/hostemu.log" && break; sleep 0.1; done

# The same program with the version check unticked, for what the network library leaves
# behind: its TLS libraries cannot be unloaded once loaded. Run through env, which adds its own
# exec to that row's start-up time.
nocheck="$home/nocheck"
mkdir -p "$nocheck/VimbraUploader"
{ cat "$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"; printf '[General]\nOptCheckNewVersion_Checked=false\n'; } \
    >"$nocheck/VimbraUploader/VimbraUploader.conf"

probe() { "$bin/startup-probe" "$idle_ms" "$@"; }
# Warm-up, and the main window's size for the yardstick.
read -r _ _ width height _ < <(probe "$bin/vimbra-uploader")
probe "$bin/minimal-window" "$width" "$height" >/dev/null
: >"$home/program" >"$home/minimal" >"$home/other" >"$home/nocheck-runs" >"$home/label-runs"
[ -z "$other" ] || probe "$other" >/dev/null
for _ in $(seq "$rounds"); do
    probe "$bin/minimal-window" "$width" "$height" >>"$home/minimal"
    probe "$bin/minimal-window" "$width" "$height" label >>"$home/label-runs"
    probe "$bin/vimbra-uploader" >>"$home/program"
    probe /usr/bin/env XDG_CONFIG_HOME="$nocheck" "$bin/vimbra-uploader" >>"$home/nocheck-runs"
    [ -z "$other" ] || probe "$other" >>"$home/other"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# row NAME FILE: the medians of one program's runs, and its ratios to the minimal window's.
row() {
    awk -v name="$1" -v ms="$(cut -d' ' -f1 "$2" | median)" -v kb="$(cut -d' ' -f2 "$2" | median)" \
        -v cpu="$(cut -d' ' -f5 "$2" | median)" -v m_ms="$m_ms" -v m_kb="$m_kb" -v m_cpu="$m_cpu" 'BEGIN {
        printf "%-16s %10.1f %10.1f %14.1f   ratios %.2f %.2f %.2f\n", name, ms, cpu, kb / 1024,
            ms / m_ms, cpu / m_cpu, kb / m_kb }'
}
m_ms=$(cut -d' ' -f1 "$home/minimal" | median)
m_kb=$(cut -d' ' -f2 "$home/minimal" | median)
m_cpu=$(cut -d' ' -f5 "$home/minimal" | median)
echo "window ${width}x${height}, $rounds runs each, medians (idle after ${idle_ms} ms):"
printf '%-16s %10s %10s %14s\n' "" "start (ms)" "CPU (ms)" "idle RSS (MiB)"
row "vimbra-uploader" "$home/program"
row "minimal window" "$home/minimal"
row "no version check" "$home/nocheck-runs"
row "minimal + label" "$home/label-runs"
[ -z "$other" ] || row "other program" "$home/other"
echo "goal: start-up and idle memory at most 1.50 times the minimal window's"
