#!/usr/bin/env bash
# Everything needed to try the program on a fresh Debian 12 machine: packages, build, then the
# program against the local host emulator (both image hosts and the version check on loopback,
# each under a name of its own: vimbra.localhost, korvel.localhost, makerworks.localhost).
# The demo keeps its preferences in build/demo/config, so your own preferences stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default

demo="$PWD/build/demo"
mkdir -p "$demo/config" "$demo/pictures"
export XDG_CONFIG_HOME="$demo/config"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
log="$demo/hostemu.log"
: >"$log"
build/bin/vimbra-hostemu --port 0 --named-hosts --store "$demo/pictures" --write-config "$conf" >"$log" 2>&1 &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q '^written to' "$log" && break
    kill -0 "$emulator" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
grep -q '^written to' "$log" || { echo "the host emulator did not start" >&2; exit 1; }
echo "Host emulator on loopback (pictures in $demo/pictures):"
grep -v '^written to' "$log"
build/bin/vimbra-uploader "$@"
