#!/usr/bin/env bash
# Many vimbra-send calls against the real program under Xvfb and the host emulator: in sequence
# and in parallel, with no program running, while one runs, and while one is ending after
# "Close app after upload". Every picture is uploaded and logged exactly once, every sender
# says 0, and with the program kept open exactly one instance runs. A hand-off whose files
# include a locked one is answered at once (the "File error" box comes afterwards), and
# `$(vimbra-send ...)` returns while the program it started runs on.
# Usage: handoff_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
record="$E2E_HOME/record"
: >"$record"
start_hostemu "$bin" --record "$record"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
cat >>"$conf" <<'INI'
[General]
ComboBox1_ItemIndex=0
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=true
OptCopyToClipboard_Checked=false
OptLaunchInBrowser_Checked=false
OptEnableLogging_Checked=true
INI
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
pics="$E2E_HOME/pictures to send"
close_app() { sed -i "s/^OptCloseApp_Checked=.*/OptCloseApp_Checked=$1/" "$conf"; }
programs() { pgrep -x vimbra-uploader -U "$(id -u)" | while read -r pid; do
    { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
done; }
none_runs() { [ -z "$(programs)" ]; }
# check_once LABEL FILE...: each file uploaded and logged exactly once.
check_once() {
    local label=$1 p
    shift
    for p in "$@"; do
        [ "$(uploads_of "$p")" = 1 ] || fail "$label: $(basename "$p") uploaded $(uploads_of "$p") times"
        [ "$(log_rows_of "$p")" = 1 ] || fail "$label: $(basename "$p") logged $(log_rows_of "$p") times"
    done
}
# send_all_parallel GAP_MS FILE...: one sender per file, started GAP_MS apart (0: at once);
# fails unless every one says 0.
send_all_parallel() {
    local gap=$1 p pids=() i=0 status=0
    shift
    for p in "$@"; do
        "$bin/vimbra-send" "$p" >"$E2E_HOME/send-par-$i.log" 2>&1 &
        pids+=($!)
        i=$((i + 1))
        [ "$gap" -gt 0 ] && sleep "$(printf '0.%03d' "$gap")"
    done
    for p in "${pids[@]}"; do wait "$p" || status=1; done
    [ "$status" = 0 ] || fail "a sender failed: $(cat "$E2E_HOME"/send-par-*.log)"
}
send_one() { "$bin/vimbra-send" "$@" >>"$E2E_HOME/send.log" 2>&1 || fail "vimbra-send $* failed: $(tail -n 3 "$E2E_HOME/send.log")"; }

# 1. Close app after upload, no program running, senders one after the other in a plain script:
# the first starts the program, the rest hand their files to it (or, once it has ended, start
# the next one); in order.
seq_files=()
for _ in 1 2 3 4 5 6; do picture; seq_files+=("$pic"); done
for p in "${seq_files[@]}"; do send_one "$p"; done
wait_until all_uploaded "${seq_files[@]}" || fail "sequence: not all uploaded: $(cat "$record")"
wait_until none_runs || fail "sequence: the program did not end"
check_once sequence "${seq_files[@]}"
order=$(awk '{ print $3 }' "$record" | tr '\n' ' ')
expected=$(for p in "${seq_files[@]}"; do printf '%s ' "$(basename "$p")"; done)
[ "$order" = "$expected" ] || fail "sequence: uploaded in the order $order, not $expected"

# 2. The same in parallel: eight senders at once, then eight 50 ms apart and 150 ms apart.
for gap in 0 50 150; do
    par_files=()
    for _ in 1 2 3 4 5 6 7 8; do picture; par_files+=("$pic"); done
    send_all_parallel "$gap" "${par_files[@]}"
    wait_until all_uploaded "${par_files[@]}" || fail "parallel $gap ms: not all uploaded"
    wait_until none_runs || fail "parallel $gap ms: the program did not end"
    check_once "parallel $gap ms" "${par_files[@]}"
done

# 3. A program that is ending: one picture, then twenty senders 50 ms apart while it uploads and
# ends. Each either reaches it in time or starts the next one; none is lost.
picture
first=$pic
send_one "$first"
late_files=()
for _ in $(seq 20); do picture; late_files+=("$pic"); done
send_all_parallel 50 "${late_files[@]}"
wait_until all_uploaded "$first" "${late_files[@]}" || fail "ending: not all uploaded: $(cat "$record")"
wait_until none_runs || fail "ending: the program did not end"
check_once ending "$first" "${late_files[@]}"

# 4. Kept open: senders in sequence and in parallel end in exactly one program; a script's
# $(vimbra-send ...) returns while it runs.
close_app false
picture
out=$(timeout 30 "$bin/vimbra-send" "$pic" 2>&1) || fail "vimbra-send in \$(...) failed or hung: $out"
open_files=("$pic")
for _ in 1 2; do picture; open_files+=("$pic"); send_one "$pic"; done
more=()
for _ in 1 2 3 4 5; do picture; more+=("$pic"); done
send_all_parallel 0 "${more[@]}"
open_files+=("${more[@]}")
wait_until all_uploaded "${open_files[@]}" || fail "kept open: not all uploaded"
[ "$(programs | wc -l)" = 1 ] || fail "kept open: $(programs | wc -l) programs run"
check_once "kept open" "${open_files[@]}"
program=$(programs)
E2E_PIDS+=($program)

# 5. One of three files locked: the sender is answered at once; the box comes afterwards and the
# other two are uploaded once.
picture
a=$pic
picture
locked=$pic
picture
b=$pic
flock -x "$locked" sleep 60 &
E2E_PIDS+=($!)
started=$SECONDS
send_one "$a" "$locked" "$b"
[ $((SECONDS - started)) -lt 8 ] || fail "locked: the sender waited $((SECONDS - started)) s for its answer"
win=$(wait_window 'Uploader' "$program") || fail "no main window"
box_closed() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$program" --name '.' 2>/dev/null); do
        [ "$w" = "$win" ] && continue
        # The box, not a tooltip or another passing window of the program.
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
        wmctrl -i -c "$w" 2>/dev/null && return 0
    done
    return 1
}
wait_until box_closed || fail "locked: no message box about the locked file"
wait_until all_uploaded "$a" "$b" || fail "locked: the other files were not uploaded"
check_once locked "$a" "$b"
[ "$(uploads_of "$locked")" = 0 ] || fail "locked: the locked file was uploaded"
wmctrl -i -c "$win"
wait_until none_runs || fail "the program did not end on close"
echo "hand-off e2e: ok ($(wc -l <"$record") uploads)"
