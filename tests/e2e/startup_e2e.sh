#!/usr/bin/env bash
# The real program under Xvfb: title and cut-off panels, the single-instance lock, a lock left by
# a killed process, and stored values written on close. Usage: startup_e2e.sh BIN_DIR [SHOT.png]
source "$(dirname "$0")/xsession.sh"
bin="$1/vimbra-uploader"
shot="${2:-}"
start_xsession
start_hostemu "$1"
# Only the version check (made at every start) goes to the emulator; the host addresses keep
# their example domains, which the title names. No upload happens here.
sed -i '/^\(VimbraHome\|VimbraView\|KorvelHome\|KorvelUpload\|DownloadPage\)=/d' \
    "$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"

title='vimbra.example Uploader v2.15 by makerworks.example'
lock="$XDG_RUNTIME_DIR/VimbraUploader.lock"

"$bin" >"$E2E_HOME/first.log" 2>&1 &
first=$!
E2E_PIDS+=($first)
win=$(wait_window 'Uploader' "$first") || fail "no main window"
[ "$(xdotool getwindowname "$win")" = "$title" ] || fail "title is '$(xdotool getwindowname "$win")'"
geometry=$(xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "490x478" ] || fail "client area is $geometry, expected 490x478 (both panels cut off)"
[ "$(head -n 1 "$lock")" = "$first" ] || fail "the first instance does not hold the lock"
[ -d "$XDG_DATA_HOME/Vimbra Uploader/Captures" ] || fail "captures folder not created"
if [ -n "$shot" ]; then
    import -window "$win" -frame "$shot" 2>/dev/null || import -window root "$shot"
fi

# A second copy runs as an extra instance: the lock stays with the first.
"$bin" >"$E2E_HOME/second.log" 2>&1 &
second=$!
E2E_PIDS+=($second)
wait_window 'Uploader' "$second" >/dev/null || fail "second instance shows no window"
[ "$(head -n 1 "$lock")" = "$first" ] || fail "the second instance took the lock"
kill "$second"

# A lock left behind by a killed process is taken over by the next start.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -f "$lock" ] || fail "expected the killed instance's lock file to remain"
"$bin" >"$E2E_HOME/third.log" 2>&1 &
third=$!
E2E_PIDS+=($third)
win=$(wait_window 'Uploader' "$third") || fail "third start shows no window"
[ "$(head -n 1 "$lock")" = "$third" ] || fail "the stale lock was not taken over"

# The settings button opens the settings window beside the main window.
xdotool mousemove --window "$win" 461 152 click 1
wait_window '^Settings$' "$third" >/dev/null || fail "the settings button opened no settings window"

# Closing the main window (the window manager's close request) ends the program, although the
# settings window is still open, and writes the main window's values.
wmctrl -i -c "$win"
timeout 20 tail --pid="$third" -f /dev/null || fail "program did not end on close"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
grep -q '^ModeBox_ItemIndex=2$' "$conf" || fail "ModeBox_ItemIndex not written: $(cat "$conf" 2>&1)"
grep -q '^directlink_Checked=true$' "$conf" || fail "directlink_Checked not written"
echo "startup e2e: ok"
