#!/usr/bin/env bash
# The whole program under load and faults: the real program under Xvfb against the host
# emulator, which injects faults at random, fed with COUNT pictures (BMP, PNG, JPEG, GIF; the
# large ones are re-encoded) in batches through vimbra-send, each batch handed over while the
# previous one is still uploading, both hosts in turn. Uploads held up by a stalled home page
# are cancelled with the Cancel button; failure messages are closed as they come.
# At the end: the program runs and answers a show request; the upload log holds exactly one row
# per upload the emulator accepted, in order, and loads back; no prepared file is left; the
# resident memory after the last batch is within 10 MB of that after the first; the number of
# open file descriptors did not grow. Then bursts of senders with no program running and while
# one ends, and a kill (SIGKILL) in the middle of a queue followed by a new start: every picture
# handed over is uploaded and logged exactly once. Prints the figures.
# Usage: soak.sh BIN_DIR COUNT [SEED]
source "$(dirname "$0")/../e2e/xsession.sh"
source "$(dirname "$0")/../e2e/leftfiles.sh"
bin="$1"
count="$2"
seed="${3:-1}"
batch=25
[ "$count" -ge "$batch" ] || fail "COUNT must be at least $batch"
started_at=$SECONDS

start_xsession
events="$E2E_HOME/events"
record="$E2E_HOME/record"
: >"$events"
: >"$record"
# A stall (4 s) is long enough to cancel in on a loaded machine, a slow answer stays well under
# the client's time limits.
start_hostemu "$bin" --faults 0.08 --seed "$seed" --events "$events" --record "$record" \
    --fault-slow 1500 --stall 4000
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
# Pictures from 200 KB up are re-encoded (PNG, or JPEG 85 when that is still too large).
cat >>"$conf" <<'INI'
[General]
ComboBox1_ItemIndex=0
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=false
OptCopyToClipboard_Checked=false
OptLaunchInBrowser_Checked=false
OptEnableLogging_Checked=true
directlink_Checked=false
SizeOriginal_Checked=true
QPNG_Checked=true
QLower_Checked=true
QSize_Text=200
INI
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
temp="$XDG_RUNTIME_DIR/vimbra-uploader"

base="$E2E_HOME/base"
pics="$E2E_HOME/pictures to send"
mkdir -p "$base" "$pics"
"$bin/soak_tool" pictures "$base" || fail "could not make the pictures"
kinds=(small.png large.jpg small.bmp small.gif large.png small.jpg large.bmp)
files=()
for i in $(seq "$count"); do
    kind=${kinds[$((i % ${#kinds[@]}))]}
    file="$pics/$(printf %05d "$i") $kind"
    ln "$base/$kind" "$file"
    files+=("$file")
done

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
win=$(wait_window 'Uploader' "$program") || fail "no main window"

# Closes every window of the program but the main window: the failure messages, which wait
# for the user while the next upload waits for them.
boxes="$E2E_HOME/boxes"
close_boxes() {
    local w
    while kill -0 "$program" 2>/dev/null; do
        for w in $(xdotool search --onlyvisible --pid "$program" --name '.' 2>/dev/null); do
            [ "$w" = "$win" ] && continue
            wmctrl -i -c "$w" 2>/dev/null && echo "$w" >>"$boxes"
        done
        sleep 0.2
    done
}
# Cancels every other upload whose home page stalls, with the Cancel button (388, 0, 98 x 50;
# its left part, away from the menu arrow).
cancels="$E2E_HOME/cancels"
cancel_stalls() {
    local seen=0 n
    while kill -0 "$program" 2>/dev/null; do
        n=$(grep -c '^wait [a-z]*-home 4000$' "$events" || true)
        if [ "$n" -gt "$seen" ]; then
            seen=$n
            if [ $((n % 2)) -eq 1 ]; then
                xdotool mousemove --window "$win" 430 25 click 1 mousemove 1270 790 || true
                echo "$n" >>"$cancels"
            fi
        fi
        sleep 0.1
    done
}
close_boxes &
E2E_PIDS+=($!)
cancel_stalls &
E2E_PIDS+=($!)

# Every upload begins with the GET of its host's home page, so these count the uploads begun.
uploads_begun() { grep -c '^request [a-z]*-home$' "$events" || true; }
at_least_begun() { [ "$(uploads_begun)" -ge "$1" ]; }
# Quiet: nothing reached the emulator for 7 seconds (longer than a stall and a slow answer).
wait_quiet() {
    local size last=-1 still=0
    for _ in $(seq 600); do
        size=$(stat -c %s "$events")
        if [ "$size" = "$last" ]; then
            still=$((still + 1))
            [ "$still" -ge 7 ] && return 0
        else
            still=0
            last=$size
        fi
        sleep 1
    done
    return 1
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$program/status"; }
fd_count() { ls "/proc/$program/fd" | wc -l; }
send_batch() {
    local from=$1 keyword
    keyword=$([ $(((from / batch) % 2)) -eq 0 ] && echo vimbra || echo korvel)
    "$bin/vimbra-send" "${files[@]:$from:$batch}" "$keyword" >>"$E2E_HOME/send.log" 2>&1 ||
        fail "vimbra-send failed at picture $from: $(tail -n 5 "$E2E_HOME/send.log")"
}

# The first batch alone, for the figures after it.
send_batch 0
sent=$batch
wait_until at_least_begun "$sent" || true
wait_quiet || fail "the first batch did not settle"
at_least_begun "$sent" || fail "only $(uploads_begun) of $sent uploads began"
rss_first=$(rss_kb)
fds_first=$(fd_count)

# The rest, each batch handed over while half of the one before is still waiting.
while [ "$sent" -lt "$count" ]; do
    timeout 900 bash -c "until [ \$(grep -c '^request [a-z]*-home\$' '$events') -ge $((sent - batch / 2)) ]; do sleep 0.2; done" ||
        fail "uploads stopped at $(uploads_begun) of $sent sent"
    kill -0 "$program" 2>/dev/null || fail "the program ended after $(uploads_begun) uploads"
    send_batch "$sent"
    sent=$((sent + batch))
    [ "$sent" -gt "$count" ] && sent=$count
done
timeout 1200 bash -c "until [ \$(grep -c '^request [a-z]*-home\$' '$events') -ge $count ]; do sleep 0.5; done" ||
    fail "only $(uploads_begun) of $count uploads began"
wait_quiet || fail "the uploads did not settle"
rss_last=$(rss_kb)
fds_last=$(fd_count)

# The program runs and answers a show request.
kill -0 "$program" 2>/dev/null || fail "the program ended"
timeout 20 "$bin/vimbra-send" >"$E2E_HOME/show.log" 2>&1 ||
    fail "the program did not answer a show request: $(cat "$E2E_HOME/show.log")"

# One log row per accepted upload, in order; the log loads back as the program loads it.
"$bin/soak_tool" logrows "$log" >"$E2E_HOME/rows" || fail "the upload log does not load back"
sed -E 's/.*(pic=|\/p\/)([0-9a-z]+).*/\2/' "$E2E_HOME/rows" >"$E2E_HOME/row-ids"
awk '{ print $2 }' "$record" >"$E2E_HOME/accepted-ids"
diff "$E2E_HOME/accepted-ids" "$E2E_HOME/row-ids" >"$E2E_HOME/ids.diff" ||
    fail "log rows and accepted uploads differ: $(head -n 20 "$E2E_HOME/ids.diff")"

# No prepared file, no capture left in the temporary folder.
leftovers=$(find "$temp" -mindepth 1 \( -name 'prepared-*' -o -type f \) 2>/dev/null | head -n 5)
[ -z "$leftovers" ] || fail "left in the temporary folder: $leftovers"

faults=$(grep -c '^fault ' "$events" || true)
accepted=$(wc -l <"$record")
rows=$(wc -l <"$E2E_HOME/rows")
kinds=$(grep '^fault ' "$events" | awk '{ print $3 }' | sort | uniq -c | awk '{ print $2, $1 }' |
    paste -sd, | sed 's/,/, /g')
echo "soak: pictures $count, uploads begun $(uploads_begun), faults injected $faults ($kinds)," \
    "cancels $(wc -l <"$cancels" 2>/dev/null || echo 0), messages closed $(wc -l <"$boxes" 2>/dev/null || echo 0)"
echo "soak: uploads accepted $accepted, log rows $rows"
echo "soak: resident memory after the first batch ${rss_first} kB, after the last ${rss_last} kB;" \
    "file descriptors $fds_first, then $fds_last; wall time $((SECONDS - started_at)) s"
[ $((rss_last - rss_first)) -le 10240 ] ||
    fail "resident memory grew by $((rss_last - rss_first)) kB"
[ "$fds_last" -le $((fds_first + 4)) ] || fail "file descriptors grew from $fds_first to $fds_last"
[ "$accepted" -gt 0 ] || fail "no upload was accepted"

# Bursts of senders with no program running and while one is ending ("Close app after
# upload"), against a second emulator without faults: every sender says 0, every picture is
# uploaded and logged exactly once, and nothing runs at the end.
wmctrl -i -c "$win"
timeout 60 tail --pid="$program" -f /dev/null || fail "the program did not end on close"
record2="$E2E_HOME/record2"
: >"$record2"
"$bin/vimbra-hostemu" --port 0 --store "$E2E_HOME/pictures2" --write-config "$conf" \
    --record "$record2" >"$E2E_HOME/hostemu2.log" 2>&1 &
E2E_PIDS+=($!)
timeout 10 bash -c "until grep -q '^written to' '$E2E_HOME/hostemu2.log'; do sleep 0.1; done" ||
    fail "the second host emulator did not start"
sed -i -e 's/^OptCloseApp_Checked=.*/OptCloseApp_Checked=true/' \
    -e 's/^ComboBox1_ItemIndex=.*/ComboBox1_ItemIndex=0/' "$conf"
grep -q '^OptCloseApp_Checked=true$' "$conf" || fail "could not tick Close app after upload"
burst="$E2E_HOME/burst"
mkdir -p "$burst"
burst_files=()
for i in $(seq 50); do
    f="$burst/$(printf b%03d "$i").bmp"
    tiny_bmp "\\x$(printf %02x "$i")" >"$f"
    burst_files+=("$f")
done
ours() { pgrep -x vimbra-uploader -U "$(id -u)" | while read -r pid; do
    { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
done; }
burst_pids=()
# Ten senders at once, three pictures each, while no program runs.
for i in $(seq 0 9); do
    "$bin/vimbra-send" "${burst_files[@]:$((i * 3)):3}" >"$burst/send-$i.log" 2>&1 &
    burst_pids+=($!)
done
for pid in "${burst_pids[@]}"; do wait "$pid" || fail "a sender of the first burst failed: $(cat "$burst"/send-*.log)"; done
# Twenty more, 50 ms apart, as that program uploads its thirty and ends.
burst_pids=()
for i in $(seq 30 49); do
    "$bin/vimbra-send" "${burst_files[$i]}" >"$burst/send-$i.log" 2>&1 &
    burst_pids+=($!)
    sleep 0.05
done
for pid in "${burst_pids[@]}"; do wait "$pid" || fail "a sender of the second burst failed: $(cat "$burst"/send-*.log)"; done
timeout 300 bash -c "until [ \$(wc -l <'$record2') -ge 50 ]; do sleep 0.2; done" ||
    fail "only $(wc -l <"$record2") of the 50 burst pictures were uploaded"
no_program() { [ -z "$(ours)" ]; }
wait_until no_program || fail "a program still runs after the bursts"
for f in "${burst_files[@]}"; do
    name=$(basename "$f")
    [ "$(awk -v f="$name" '$3 == f' "$record2" | wc -l)" = 1 ] ||
        fail "burst: $name uploaded $(awk -v f="$name" '$3 == f' "$record2" | wc -l) times: $(head -n 60 "$record2")"
    [ "$(grep -c "$name</Filename>" "$log")" = 1 ] ||
        fail "burst: $name logged $(grep -c "$name</Filename>" "$log") times"
done
echo "soak: bursts of 30 pictures from 10 parallel senders with no program and 20 senders while it ended: each uploaded and logged once"

# A kill mid-queue, against a third emulator without faults whose home pages answer slowly: the
# program, handed a quarter of COUNT pictures (at least 10) by two senders, is killed (SIGKILL)
# while an upload in the middle waits for its home page; started again it asks about the rest,
# is answered "Upload", and every picture handed over is uploaded exactly once and logged once.
record3="$E2E_HOME/record3"
events3="$E2E_HOME/events3"
: >"$record3"
: >"$events3"
"$bin/vimbra-hostemu" --port 0 --store "$E2E_HOME/pictures3" --write-config "$conf" \
    --record "$record3" --events "$events3" --slow vimbra-home=150 >"$E2E_HOME/hostemu3.log" 2>&1 &
E2E_PIDS+=($!)
timeout 10 bash -c "until grep -q '^written to' '$E2E_HOME/hostemu3.log'; do sleep 0.1; done" ||
    fail "the third host emulator did not start"
sed -i -e 's/^OptCloseApp_Checked=.*/OptCloseApp_Checked=false/' "$conf"
kill_count=$((count / 4))
[ "$kill_count" -ge 10 ] || kill_count=10
kill_files=()
for i in $(seq "$kill_count"); do
    f="$burst/$(printf k%04d "$i").bmp"
    tiny_bmp "\\x$(printf %02x $((i % 256)))" >"$f"
    kill_files+=("$f")
done
half=$((kill_count / 2))
"$bin/vimbra-uploader" >"$E2E_HOME/program-kill.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
wait_window 'Uploader' "$program" >/dev/null || fail "kill: no main window"
"$bin/vimbra-send" "${kill_files[@]:0:$half}" >"$burst/kill-send1.log" 2>&1 || fail "kill: vimbra-send failed"
"$bin/vimbra-send" "${kill_files[@]:$half}" >"$burst/kill-send2.log" 2>&1 || fail "kill: vimbra-send failed"
kill_at=$((half + 1))
timeout 300 bash -c "until [ \$(grep -c '^request vimbra-home\$' '$events3') -ge $kill_at ]; do sleep 0.02; done" ||
    fail "kill: upload $kill_at did not begin"
kill -KILL "$program"
wait "$program" 2>/dev/null || true
taken=$(wc -l <"$record3")
"$bin/vimbra-uploader" >"$E2E_HOME/program-restart.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
box=$(left_files_box "$program") || fail "kill: no question about the pictures left"
answer_upload "$box" || fail "kill: the question did not go on Return"
timeout 300 bash -c "until [ \$(wc -l <'$record3') -ge $kill_count ]; do sleep 0.2; done" ||
    fail "kill: only $(wc -l <"$record3") of $kill_count pictures were uploaded"
kill_journal="$XDG_DATA_HOME/Vimbra Uploader/PendingUploads.json"
kill_journal_empty() { [ "$(journal_entries "$kill_journal")" = 0 ]; }
wait_until kill_journal_empty || fail "kill: the journal is not empty: $(cat "$kill_journal")"
for f in "${kill_files[@]}"; do
    name=$(basename "$f")
    [ "$(awk -v f="$name" '$3 == f' "$record3" | wc -l)" = 1 ] ||
        fail "kill: $name uploaded $(awk -v f="$name" '$3 == f' "$record3" | wc -l) times"
    [ "$(grep -c "/$name</Filename>" "$log")" = 1 ] ||
        fail "kill: $name logged $(grep -c "/$name</Filename>" "$log") times"
done
kill -TERM "$program"
timeout 60 tail --pid="$program" -f /dev/null || fail "kill: the program did not end on SIGTERM"
echo "soak: killed after $taken of $kill_count pictures handed over; started again, each uploaded and logged once"
echo "soak: ok"
