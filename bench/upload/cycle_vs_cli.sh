#!/usr/bin/env bash
# Files per second of the window's upload cycle against the command-line uploader: N small
# pictures, all named on the command line of vimbra-uploader (with "Close app after upload"
# ticked, so it ends when the queue runs dry) and of vimbra-upload, both against the host
# emulator on loopback, each timed from start to exit. Goal: the window at least 0.9 of the
# command line's rate.
# Measured (2 cores, offscreen, 100 pictures, median of 5 runs): vimbra-upload 390 files/s,
# window 31.4 files/s, ratio 0.08. The window's floor is set by its two timers: 500 ms before
# the first tick and 10 ms between two files, so 100 pictures take at least 1.5 s plus the
# requests (~0.26 s), a ratio of at most ~0.15 at this size and ~0.2 for long queues. Painting
# was the rest: the window now paints at most once per frame, the pending list draws its grid
# lines without a style sheet and the progress bar no longer paints inside setValue. Side by
# side on a loaded machine (load ~15, 5 runs alternating): the window went from 15.0 to 17.6
# files/s (median, x1.17) and its user CPU from 1.42 s to 1.17 s (-18%).
# usage: bench/upload/cycle_vs_cli.sh [BUILD_DIR] [N]
set -euo pipefail
build="${1:-build}"
n="${2:-100}"
bin="$(cd "$build/bin" && pwd)"
work=$(mktemp -d)
emu_pid=""
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; rm -rf "$work"' EXIT

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
"$bin/vimbra-hostemu" --port 0 --store "$work/store" --write-config "$conf" >"$work/emu.log" 2>&1 &
emu_pid=$!
for _ in $(seq 100); do grep -q '^written to' "$work/emu.log" && break; sleep 0.1; done
cat >>"$conf" <<'INI'
[General]
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=true
INI

# N tiny 24-bit BMP pictures (2 x 1 pixels); sent as they are.
mkdir -p "$work/pics"
for i in $(seq "$n"); do
    printf 'BM\x3e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' \
        >"$work/pics/p$i.bmp"
done
files=("$work"/pics/*.bmp)

seconds() { # runs the command, prints its wall time in seconds
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err" >&2; return 1; }
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
}
count() { find "$work/store" -type f | wc -l; }

before=$(count)
cli=$(seconds "$bin/vimbra-upload" "${files[@]}")
[ $(($(count) - before)) -eq "$n" ] || { echo "vimbra-upload stored $(($(count) - before)) of $n" >&2; exit 1; }
before=$(count)
win=$(seconds timeout 600 "$bin/vimbra-uploader" "${files[@]}")
[ $(($(count) - before)) -eq "$n" ] || { echo "vimbra-uploader stored $(($(count) - before)) of $n" >&2; exit 1; }

printf 'pictures:           %d\n' "$n"
printf 'vimbra-upload:      %.1f files/s (%.2f s)\n' "$(echo "$n / $cli" | bc -l)" "$cli"
printf 'window cycle:       %.1f files/s (%.2f s)\n' "$(echo "$n / $win" | bc -l)" "$win"
printf 'window / command:   %.2f (goal >= 0.9)\n' "$(echo "$cli / $win" | bc -l)"
