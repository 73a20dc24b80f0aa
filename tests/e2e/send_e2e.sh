#!/usr/bin/env bash
# vimbra-send hands pictures to the program. While the full instance runs with the Korvel host
# stored, two pictures in a folder whose name has a blank plus the keyword "vimbra" are uploaded
# to the Vimbra host in order, logged, the second address is left on the clipboard, and the host
# choice is stored when the window closes. With no program running and "Close app after upload"
# ticked, vimbra-send starts the program, which uploads and ends; the address stays pastable.
# Usage: send_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$1"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
cat >>"$conf" <<'INI'
[General]
ComboBox1_ItemIndex=1
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=false
OptCopyToClipboard_Checked=true
OptEnableLogging_Checked=true
INI
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
store="$E2E_HOME/pictures"

stored_count() { find "$store" -type f 2>/dev/null | wc -l; }
stored_is() { [ "$(stored_count)" -eq "$1" ]; }
log_rows() { grep -c '<URL>https\?://' "$log" 2>/dev/null || true; }
# logged_address NAME: the address of the log row whose file name ends in NAME.
logged_address() {
    awk -v name="$1" '/<Filename>/ { hit = index($0, name "</Filename>") > 0 }
        hit && /<URL>/ { sub(/.*<URL>/, ""); sub(/<\/URL>.*/, ""); print; exit }' "$log"
}
log_rows_are() { [ "$(log_rows)" = "$1" ]; }

pics="$E2E_HOME/my pictures"
mkdir -p "$pics"
# Small pictures told apart by one byte; BMP files go to the host as they are, so the stored
# copies can be compared byte for byte.
tiny_bmp '\x00' >"$pics/first.bmp"
tiny_bmp '\xff' >"$pics/second.bmp"
tiny_bmp '\x80' >"$pics/third.bmp"

# The full instance runs; vimbra-send hands it both pictures and the keyword.
"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
win=$(wait_window 'Uploader' "$program") || fail "no main window"
"$bin/vimbra-send" "$pics/first.bmp" "$pics/second.bmp" vimbra >"$E2E_HOME/send.log" 2>&1 ||
    fail "vimbra-send failed: $(cat "$E2E_HOME/send.log")"
wait_until stored_is 2 ||
    fail "the host received $(stored_count) pictures, expected 2: $(cat "$E2E_HOME"/*.log)"
wait_until log_rows_are 2 || fail "expected two log rows: $(cat "$log" 2>&1)"

# In order, to the Vimbra host: the stored copies by time of arrival, and the log rows.
mapfile -t arrived < <(ls -tr "$store")
[ "${#arrived[@]}" = 2 ] || fail "stored: ${arrived[*]}"
for i in 0 1; do
    case "${arrived[$i]}" in vimbra-*) ;; *) fail "not sent to the Vimbra host: ${arrived[*]}" ;; esac
done
cmp -s "$store/${arrived[0]}" "$pics/first.bmp" || fail "the first picture to arrive is not first.bmp"
cmp -s "$store/${arrived[1]}" "$pics/second.bmp" || fail "the second picture to arrive is not second.bmp"
first=$(grep -n 'first.bmp' "$log" | head -n 1 | cut -d: -f1)
second=$(grep -n 'second.bmp' "$log" | head -n 1 | cut -d: -f1)
[ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
    fail "log rows missing or out of order: $(cat "$log")"

# The clipboard holds the second picture's address, as its log row names it.
clip_is_second() {
    local clip
    clip=$(paste_clipboard) || return 1
    case "$clip" in http://* | https://*) ;; *) return 1 ;; esac
    [ "$clip" = "$(logged_address second.bmp)" ]
}
wait_until clip_is_second || fail "clipboard holds '$(paste_clipboard)', not the second address: $(cat "$log")"

# Closing the window stores the host chosen by the keyword.
wmctrl -i -c "$win"
timeout 20 tail --pid="$program" -f /dev/null || fail "program did not end on close"
grep -q '^ComboBox1_ItemIndex=0$' "$conf" || fail "the Vimbra host was not stored: $(cat "$conf")"
E2E_PIDS+=($(keepers))

# No program runs; "Close app after upload" ticked: vimbra-send starts it, it uploads and ends.
sed -i 's/^OptCloseApp_Checked=false$/OptCloseApp_Checked=true/' "$conf"
grep -q '^OptCloseApp_Checked=true$' "$conf" || fail "could not tick Close app after upload"
"$bin/vimbra-send" "$pics/third.bmp" >"$E2E_HOME/send2.log" 2>&1 ||
    fail "vimbra-send failed: $(cat "$E2E_HOME/send2.log")"
wait_until stored_is 3 || fail "the host received $(stored_count) pictures, expected 3"
started() { pgrep -x vimbra-uploader -U "$(id -u)" | while read -r pid; do
    { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
done; }
program_ended() { [ -z "$(started)" ]; }
wait_until program_ended || {
    E2E_PIDS+=($(started))
    fail "the program started by vimbra-send did not end"
}
wait_until log_rows_are 3 || fail "expected three log rows: $(cat "$log")"
E2E_PIDS+=($(keepers))
third_address=$(logged_address third.bmp)
[ -n "$third_address" ] || fail "no address logged for third.bmp: $(cat "$log")"
clip=$(paste_clipboard) || fail "nothing to paste after the program ended"
[ "$clip" = "$third_address" ] || fail "clipboard holds '$clip', not '$third_address'"
echo "send e2e: ok"
