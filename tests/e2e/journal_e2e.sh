#!/usr/bin/env bash
# Pictures handed over and not uploaded yet survive a kill: the real program, handed twelve
# pictures by two vimbra-send calls, is killed (SIGKILL) while the fourth one's upload waits for
# the host's home page. Started again, it asks about the nine left; a picture handed over while the
# question waits is taken at once; answered "Upload", every picture handed over is uploaded exactly
# once, in the order handed over, and logged once, and the journal ends empty.
# Usage: journal_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
source "$(dirname "$0")/leftfiles.sh"
bin="$1"
start_xsession
record="$E2E_HOME/record"
events="$E2E_HOME/events"
: >"$record"
: >"$events"
# Each upload waits at the home page first: the kill falls there, before the host took the
# picture, so nothing can be both taken and still pending.
start_hostemu "$bin" --record "$record" --events "$events" --slow vimbra-home=500
write_preferences ComboBox1_ItemIndex=0 OptCheckNewVersion_Checked=false \
    OptCloseApp_Checked=false OptCopyToClipboard_Checked=false OptEnableLogging_Checked=true
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
journal="$XDG_DATA_HOME/Vimbra Uploader/PendingUploads.json"
pics="$E2E_HOME/pictures to send"
mkdir -p "$pics"
files=()
for i in $(seq 13); do
    files+=("$pics/p$(printf %02d "$i").bmp")
    tiny_bmp "\\x$(printf %02x "$i")" >"${files[-1]}"
done
homes_begun() { grep -c '^request vimbra-home$' "$events" || true; }
at_least_begun() { [ "$(homes_begun)" -ge "$1" ]; }
accepted() { wc -l <"$record"; }
accepted_is() { [ "$(accepted)" -ge "$1" ]; }

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
wait_window 'Uploader' "$program" >/dev/null || fail "no main window"
"$bin/vimbra-send" "${files[@]:0:6}" >"$E2E_HOME/send1.log" 2>&1 || fail "vimbra-send failed"
"$bin/vimbra-send" "${files[@]:6:6}" >"$E2E_HOME/send2.log" 2>&1 || fail "vimbra-send failed"
wait_until at_least_begun 4 || fail "the fourth upload did not begin: $(cat "$events")"
kill -KILL "$program"
wait "$program" 2>/dev/null || true
[ "$(accepted)" = 3 ] || fail "the host took $(accepted) pictures before the kill, not 3"
[ "$(journal_entries "$journal")" = 9 ] ||
    fail "the journal names $(journal_entries "$journal") pictures, not 9: $(cat "$journal")"

# Started again: the question comes; a sender meanwhile is answered at once.
"$bin/vimbra-uploader" >"$E2E_HOME/program2.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
box=$(left_files_box "$program") || fail "no question about the pictures left"
timeout 20 "$bin/vimbra-send" "${files[12]}" >"$E2E_HOME/send3.log" 2>&1 ||
    fail "a sender was not answered while the question waited: $(cat "$E2E_HOME/send3.log")"
[ "$(accepted)" = 3 ] || fail "uploads began before the answer"
answer_upload "$box" || fail "the question did not go on Return"

wait_until accepted_is 13 || fail "only $(accepted) of 13 pictures were uploaded: $(cat "$record")"
journal_empty() { [ "$(journal_entries "$journal")" = 0 ]; }
wait_until journal_empty ||
    fail "the journal is not empty after the uploads: $(cat "$journal")"
for f in "${files[@]}"; do
    name=$(basename "$f")
    [ "$(uploads_of "$name")" = 1 ] || fail "$name uploaded $(uploads_of "$name") times: $(cat "$record")"
    [ "$(log_rows_of "$name")" = 1 ] || fail "$name logged $(log_rows_of "$name") times"
done
order=$(awk '{ print $3 }' "$record" | paste -sd' ')
expected=$(for f in "${files[@]}"; do basename "$f"; done | paste -sd' ')
[ "$order" = "$expected" ] || fail "uploaded in the order $order, not $expected"
kill -0 "$program" 2>/dev/null || fail "the program ended"
echo "journal e2e: ok"
