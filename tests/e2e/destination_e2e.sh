#!/usr/bin/env bash
# The user's own destination in the real program under Xvfb, against an independent server:
# - with no program running, vimbra-send --host NAME starts it on that destination, which takes
#   the picture; the log row names the destination and keeps its deletion address;
# - vimbra-send --host vimbra chooses the Vimbra host again; the destination chosen in ComboBox1
#   by hand takes a picture pasted into the window;
# - vimbra-send --host NAME hands a picture to the running program, which sends it there; an
#   unknown name is refused (status 2) and nothing is uploaded;
# - "Delete from host" in the log's menu, confirmed, requests the row's deletion address;
# - the choice is stored by name as the window closes, the index saying the Vimbra host.
# Usage: destination_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
start_xsession
record="$E2E_HOME/record"
: >"$record"
start_hostemu "$bin" --record "$record"
write_preferences ComboBox1_ItemIndex=0 ModeBox_ItemIndex=0 OptCheckNewVersion_Checked=false \
    OptCloseApp_Checked=false OptCopyToClipboard_Checked=false OptLaunchInBrowser_Checked=false \
    OptEnableLogging_Checked=true
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
pics="$E2E_HOME/pictures to send"

# The destination's server and its record of uploads and deletions.
served="$E2E_HOME/served"
: >"$served"
/usr/bin/python3 "$here/destination_server.py" "$served" "$E2E_HOME/base" \
    >"$E2E_HOME/server.log" 2>&1 &
E2E_PIDS+=($!)
wait_until test -s "$E2E_HOME/base" || fail "the destination's server did not start: $(cat "$E2E_HOME/server.log")"
base=$(cat "$E2E_HOME/base")
cat >"$E2E_HOME/mine.sxcu" <<SXCU
{"Version": "14.0.0", "Name": "Loopback e2e", "DestinationType": "ImageUploader",
 "RequestMethod": "POST", "RequestURL": "$base/upload", "Body": "MultipartFormData",
 "FileFormName": "file", "URL": "{json:url}", "DeletionURL": "{json:delete}"}
SXCU
name=$("$bin/vimbra-upload" --add-destination "$E2E_HOME/mine.sxcu") || fail "the destination was not added"
[ "$name" = "Loopback e2e" ] || fail "the destination was added as '$name'"

served_count() { grep -c '^upload ' "$served" || true; }
served_is() { [ "$(served_count)" = "$1" ]; }
rows_of_destination() { grep -c '<Destination>Loopback e2e</Destination>' "$log" 2>/dev/null || true; }
rows_are() { [ "$(rows_of_destination)" = "$1" ]; }
none_runs() { [ -z "$(programs)" ]; }
send() {
    local status=0
    timeout 30 "$bin/vimbra-send" "$@" >"$E2E_HOME/send.log" 2>&1 || status=$?
    echo "$status"
}

# send_to_destination N: a new picture handed over with --host; it must be the destination's
# Nth upload.
send_to_destination() {
    picture
    status=$(send --host "Loopback e2e" "$pic")
    [ "$status" = 0 ] || fail "vimbra-send said $status: $(cat "$E2E_HOME/send.log")"
    wait_until served_is "$1" || fail "the destination did not get the picture: $(cat "$served")"
    grep -q "^upload $1 $(basename "$pic")\$" "$served" || fail "the destination got: $(cat "$served")"
}

# --- No program runs: the sender starts it on the destination.
send_to_destination 1
first=$pic
program=$(programs)
[ -n "$program" ] || fail "no program runs"
E2E_PIDS+=($program)
win=$(wait_window 'Uploader' "$program") || fail "no main window"
wait_until rows_are 1 || fail "no log row names the destination: $(cat "$log" 2>&1)"
grep -q "<DeletionURL>$base/del/1</DeletionURL>" "$log" || fail "no deletion address logged: $(cat "$log")"
grep -q "<URL>$base/i/1.png</URL>" "$log" || fail "the address is not logged: $(cat "$log")"
[ "$(uploads_of "$first")" = 0 ] || fail "the Vimbra host got the picture too"

# --- Back to the Vimbra host by keyword, then the destination chosen by hand in ComboBox1.
status=$(send --host vimbra)
[ "$status" = 0 ] || fail "vimbra-send --host vimbra said $status: $(cat "$E2E_HOME/send.log")"
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
click() {
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" "$1" "$2" click "${3:-1}"
}
# The keyword is carried out from the event loop; the window comes to the front after it.
in_front() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]; }
wait_until in_front || true
# The popup lists the two hosts, then "Loopback e2e": two steps down from the Vimbra host.
click 300 14
xdotool key --delay 100 Down Down Return
# A picture on the clipboard, pasted in the window ("Capture & upload").
/usr/bin/python3 - "$E2E_HOME/clip.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
raw = b"".join(b"\x00" + b"\x20\x80\xff" * 4 for _ in range(3))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
xclip -quiet -selection clipboard -t image/png -i "$E2E_HOME/clip.png" >/dev/null 2>&1 &
E2E_PIDS+=($!)
offered() { timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
wait_until offered || fail "xclip did not take the clipboard"
# The paste button follows the clipboard as the window learns of it: clicked again until it
# takes (a click on the disabled button does nothing), each time only after 10 s without an
# upload (storing and sending may take seconds on a loaded machine; a second paste would count
# as the user's, so the numbers below go on from what arrived).
for _ in 1 2 3 4 5 6; do
    click 221 25
    for _ in $(seq 100); do
        [ "$(served_count)" -ge 2 ] && break 2
        sleep 0.1
    done
done
pasted=$(served_count)
[ "$pasted" -ge 2 ] || fail "the pasted picture did not reach the destination: $(cat "$served"), host record: $(cat "$record")"
grep -q '^upload 2 .*Clipboard' "$served" || fail "the destination got: $(cat "$served")"
wait_until rows_are "$pasted" || fail "the pasted picture's row does not name the destination: $(cat "$log")"

# --- The running program: --host NAME, and an unknown name.
send_to_destination $((pasted + 1))
picture
status=$(send --host Nobody "$pic")
[ "$status" = 2 ] || fail "an unknown destination gave $status: $(cat "$E2E_HOME/send.log")"
grep -q 'unknown host "Nobody"' "$E2E_HOME/send.log" || fail "not said: $(cat "$E2E_HOME/send.log")"
wait_until rows_are $((pasted + 1)) || fail "$((pasted + 1)) rows expected: $(cat "$log")"
[ "$(uploads_of "$pic")" = 0 ] && [ "$(served_count)" = $((pasted + 1)) ] ||
    fail "the refused picture was uploaded"

# --- "Delete from host" for a row near the top (each row is a destination's), through the log's
# menu and its confirmation.
windows_of_program() { visible_windows --pid "$program" | wc -l; }
# Message boxes carry the main window's title.
titled() { [ "$(visible_windows --pid "$program" --name 'Uploader' | wc -l)" = "$1" ]; }
click 13 446 # show the log
xdotool mousemove --sync 5 795
log_open() { xwininfo -id "$win" | awk '/Height:/ { exit !($2 > 600) }'; }
wait_until log_open || fail "the log did not open"
before=$(windows_of_program)
click 200 484 3 # a row, with the right button: its menu
menu_open() { [ "$(windows_of_program)" -gt "$before" ]; }
wait_until menu_open || fail "no menu"
# The item is the menu's last.
xdotool key --delay 100 Up Return
wait_until titled 2 || fail "no confirmation"
xdotool key Return # Yes
deleted() { grep -Eq '^delete [0-9]+$' "$served"; }
wait_until deleted || fail "the deletion address was not requested: $(cat "$served")"
wait_until titled 2 || fail "the answer is not shown"
xdotool key Return
wait_until titled 1 || fail "the answer box did not close"
grep -c '^delete ' "$served" | grep -qx 1 || fail "more than one deletion: $(cat "$served")"

# --- The choice is stored by name as the window closes.
wmctrl -i -c "$win"
wait_until none_runs || fail "the program did not end"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
grep -qx 'ComboBox1_Destination=Loopback e2e' "$conf" || fail "the choice was not stored: $(cat "$conf")"
grep -qx 'ComboBox1_ItemIndex=0' "$conf" || fail "the index does not say the Vimbra host: $(cat "$conf")"
echo "destination e2e: ok"
