#!/usr/bin/env bash
# Start-up benchmark: time from exec to the main window mapped, and resident memory after 3 s
# idle, for vimbra-uploader and, side by side in the same run, a minimal Qt Widgets program
# showing one empty window of the same size. Runs alternate; the first of each is a warm-up.
# Runs on a private Xvfb without a window manager (a top-level map then shows on the root);
# the host emulator answers the version check on loopback.
# Usage: bench/startup/run_startup_bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
bin="$(cd "$1" && pwd)/bin"
rounds="${2:-15}"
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
mkfifo "$home/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/displayfd" >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display <"$home/displayfd"
export DISPLAY=":$display"
"$bin/vimbra-hostemu" --port 0 --store "$home/pictures" \
    --write-config "$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf" >"$home/hostemu.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^written to' "$home/hostemu.log" && break; sleep 0.1; done

probe() { "$bin/startup-probe" "$idle_ms" "$@"; }
# Warm-up, and the main window's size for the yardstick.
read -r _ _ width height < <(probe "$bin/vimbra-uploader")
probe "$bin/minimal-window" "$width" "$height" >/dev/null
: >"$home/program" >"$home/minimal"
for _ in $(seq "$rounds"); do
    probe "$bin/minimal-window" "$width" "$height" >>"$home/minimal"
    probe "$bin/vimbra-uploader" >>"$home/program"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p_ms=$(cut -d' ' -f1 "$home/program" | median)
m_ms=$(cut -d' ' -f1 "$home/minimal" | median)
p_kb=$(cut -d' ' -f2 "$home/program" | median)
m_kb=$(cut -d' ' -f2 "$home/minimal" | median)
echo "window ${width}x${height}, $rounds runs each, medians (idle after ${idle_ms} ms):"
printf '%-16s %10s %14s\n' "" "start (ms)" "idle RSS (MiB)"
awk -v p="$p_ms" -v m="$m_ms" -v pk="$p_kb" -v mk="$m_kb" 'BEGIN {
    printf "%-16s %10.1f %14.1f\n", "vimbra-uploader", p, pk / 1024
    printf "%-16s %10.1f %14.1f\n", "minimal window", m, mk / 1024
    printf "%-16s %10.2f %14.2f   (goal: at most 1.50 each)\n", "ratio", p / m, pk / mk }'
