#!/usr/bin/env bash
# Runs bench_picker on a private 1920 x 1080 Xvfb with openbox and 16 client windows.
#   bench/picker/run_picker_bench.sh BUILD_DIR
set -euo pipefail
BIN=${1:-build}/bin
PIDS=()
cleanup() { for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
PIDS+=($!)
read -r -t 20 display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
for i in $(seq 0 15); do
    colour=$(printf '%02x%02x%02x' $((i * 16)) $((255 - i * 16)) $((i * 7 % 256)))
    "$BIN/solid_window" "$colour" 640x400+$((i % 4 * 400))+$((i / 4 * 220)) --title "Window $i" >/dev/null &
    PIDS+=($!)
done
for _ in $(seq 100); do
    [ "$(xprop -root _NET_CLIENT_LIST_STACKING | tr ',' '\n' | grep -c 0x)" -ge 16 ] && break
    sleep 0.1
done
"$BIN/bench_picker"
