#!/usr/bin/env bash
# vimbra-send starting the program, against the real program under Xvfb and the host emulator,
# in the situations where it used to end in a second program, a lost or doubly uploaded picture,
# or a sender waiting a minute for nothing. Each CASE ends with every picture uploaded and logged
# exactly once by one program:
#   killed-starter  the sender that started the program is killed before the program has taken
#                   the single-instance lock, while a second sender waits to start one
#   squatter        the runtime folder is too deep for a socket file, and another user has bound
#                   the abstract name the channel used to take (made from the user id and the
#                   folder), and later the name the program used while it ran
#   working-folder  the program started from a folder keeps nothing of it open
#   stale-lock      the single-instance lock names a live process of another program
# Usage: send_start_e2e.sh BIN_DIR CASE
source "$(dirname "$0")/xsession.sh"
bin=$(cd "$1" && pwd)
case_name="$2"
start_xsession
if [ "$case_name" = squatter ]; then
    # A runtime folder whose socket path does not fit a socket address.
    export XDG_RUNTIME_DIR="$E2E_HOME/run/$(printf 'deep%.0s' $(seq 25))"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
record="$E2E_HOME/record"
: >"$record"
start_hostemu "$bin" --record "$record"
write_preferences ComboBox1_ItemIndex=0 OptCheckNewVersion_Checked=false \
    OptCloseApp_Checked=false OptCopyToClipboard_Checked=false OptLaunchInBrowser_Checked=false \
    OptEnableLogging_Checked=true
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
pics="$E2E_HOME/pictures to send"
program_count() { programs | wc -l; }
none_runs() { [ -z "$(programs)" ]; }
# send PICTURE [VIMBRA-SEND]: hands the picture over; fails unless the sender says 0 in time
# (a sender waiting for a program that never listens gives up only after a minute).
send() {
    local sender=${2:-$bin/vimbra-send} out=$E2E_HOME/send-$(basename "$1").log status=0
    timeout 30 "$sender" "$1" >"$out" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "vimbra-send $(basename "$1") said $status (124: still waiting): $(cat "$out")"
}
logged() { [ "$(log_rows_of "$1")" -ge 1 ]; }
# one_program_took FILE...: every file uploaded and logged exactly once, and one program runs,
# which has let the start lock go (nothing it started holds it on).
one_program_took() {
    local p
    wait_until all_uploaded "$@" || fail "not all uploaded: $(cat "$record")"
    [ "$(program_count)" = 1 ] || fail "$(program_count) programs run: $(programs | xargs)"
    flock -n "$XDG_RUNTIME_DIR/VimbraUploader.start" true || fail "the start lock is still held"
    for p in "$@"; do
        [ "$(uploads_of "$p")" = 1 ] || fail "$(basename "$p") uploaded $(uploads_of "$p") times"
        wait_until logged "$p" || true
        [ "$(log_rows_of "$p")" = 1 ] || fail "$(basename "$p") logged $(log_rows_of "$p") times: $(cat "$log" 2>&1)"
    done
}
# close_program: closes the one program's window and waits until it has ended.
close_program() {
    local program win
    program=$(programs)
    E2E_PIDS+=($program)
    win=$(wait_window 'Uploader' "$program") || fail "no main window"
    wmctrl -i -c "$win"
    wait_until none_runs || fail "the program did not end"
}

case "$case_name" in
killed-starter)
    # A copy of the sender beside a stand-in for the program that holds the first start before
    # it becomes the program, until the test says go.
    sender_bin="$E2E_HOME/bin"
    mkdir -p "$sender_bin"
    cp "$bin/vimbra-send" "$sender_bin/"
    held="$E2E_HOME/held"
    go="$E2E_HOME/go"
    mkfifo "$go"
    cat >"$sender_bin/vimbra-uploader" <<EOF
#!/bin/sh
if mkdir '$held' 2>/dev/null; then
    echo \$\$ >'$held/pid.part' && mv '$held/pid.part' '$held/pid'
    read -r _ <'$go'
fi
exec '$bin/vimbra-uploader' "\$@"
EOF
    chmod +x "$sender_bin/vimbra-uploader"
    picture
    first=$pic
    picture
    second=$pic
    "$sender_bin/vimbra-send" "$first" >"$E2E_HOME/first.log" 2>&1 &
    starter=$!
    wait_until test -s "$held/pid" || fail "the first sender did not start the program"
    E2E_PIDS+=($(cat "$held/pid"))
    kill -KILL "$starter"
    wait "$starter" 2>/dev/null || true
    "$sender_bin/vimbra-send" "$second" >"$E2E_HOME/second.log" 2>&1 &
    waiter=$!
    E2E_PIDS+=($waiter)
    start_file="$XDG_RUNTIME_DIR/VimbraUploader.start"
    # The second sender has the start lock's file open, and somebody else holds the lock.
    waits_behind_the_start() {
        local fd inode holders
        for fd in /proc/"$waiter"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "$start_file" ] || continue
            inode=$(stat -c %i "$start_file") || return 1
            holders=$(awk -v i="$inode" '$2 == "FLOCK" && $6 ~ (":" i "$") { print $5 }' /proc/locks)
            [ -n "$holders" ] && ! grep -qx "$waiter" <<<"$holders"
            return
        done
        return 1
    }
    # Waits until the second sender waits behind the start, or has gone on without waiting
    # (started a program of its own, or ended).
    gone_on() { waits_behind_the_start || [ "$(program_count)" -gt 0 ] || ! kill -0 "$waiter" 2>/dev/null; }
    wait_until gone_on || fail "the second sender neither waits nor goes on"
    echo go >"$go"
    wait "$waiter" || fail "the second sender failed: $(cat "$E2E_HOME/second.log")"
    one_program_took "$first" "$second"
    close_program
    ;;
squatter)
    [ "$(id -u)" = 0 ] || {
        echo "SKIP: a squatter of another user needs root"
        exit 77
    }
    socket_path="$XDG_RUNTIME_DIR/VimbraUploader"
    [ "${#socket_path}" -ge 108 ] || fail "the socket path fits a socket address: $socket_path"
    old_name="vimbra-uploader-$(id -u)-$(printf '%s' "$socket_path" | sha256sum | cut -c1-32)"
    # squat NAME: another user binds and listens on the abstract NAME, accepting nobody.
    squat() {
        local ready=$E2E_HOME/squat-$RANDOM
        setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(b"\0" + sys.argv[1].encode())
s.listen(1)
print("ready", flush=True)
time.sleep(300)
' "$1" >"$ready" 2>&1 &
        E2E_PIDS+=($!)
        wait_until grep -qx ready "$ready" || fail "the squatter could not bind $1: $(cat "$ready")"
    }
    squat "$old_name"
    picture
    send "$pic"
    files=("$pic")
    picture
    send "$pic"
    files+=("$pic")
    one_program_took "${files[@]}"
    # The name the program listens under, as anyone can see it while it is in use. The program
    # is killed (its name stays written) and another user takes the name.
    seen=$(awk '$NF ~ /^@vimbra-uploader-/ { print substr($NF, 2) }' /proc/net/unix | grep -vx "$old_name" | head -n 1)
    [ -n "$seen" ] || fail "no abstract name in use: $(grep vimbra /proc/net/unix)"
    program=$(programs)
    kill -KILL "$program"
    wait_until none_runs || fail "the program did not end"
    squat "$seen"
    picture
    send "$pic"
    one_program_took "$pic"
    close_program
    ;;
working-folder)
    picture
    (cd "$pics" && send "$(basename "$pic")")
    wait_until test "$(program_count)" = 1 || fail "no program runs"
    cwd=$(readlink "/proc/$(programs)/cwd")
    [ "$cwd" = / ] || fail "the program works in $cwd"
    one_program_took "$pic"
    close_program
    ;;
stale-lock)
    # The program killed, its lock left behind naming a process id that now belongs to another
    # program.
    "$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
    program=$!
    E2E_PIDS+=($program)
    wait_window 'Uploader' "$program" >/dev/null || fail "no main window"
    lock="$XDG_RUNTIME_DIR/VimbraUploader.lock"
    [ -s "$lock" ] || fail "no single-instance lock at $lock"
    kill -KILL "$program"
    wait "$program" 2>/dev/null || true
    sleep 300 &
    other=$!
    E2E_PIDS+=($other)
    sed -i "1s/.*/$other/" "$lock"
    picture
    send "$pic"
    one_program_took "$pic"
    close_program
    ;;
*) fail "unknown case $case_name" ;;
esac
echo "send start e2e $case_name: ok"
