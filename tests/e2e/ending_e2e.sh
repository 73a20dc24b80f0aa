#!/usr/bin/env bash
# SIGTERM (the session ends), SIGHUP and SIGINT end the real program as its Exit item does: after
# an upload that copied its address, the program ends with status 0, the address stays pastable
# (the keeper serves it), the hand-off socket and the single-instance lock are gone, the log row is
# there and the host chosen by the sender's keyword is stored. A second signal while it ends
# changes nothing. A hangup the program was started to ignore (nohup) leaves it running.
# Usage: ending_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
write_preferences ComboBox1_ItemIndex=1 OptCheckNewVersion_Checked=false \
    OptCloseApp_Checked=false OptCopyToClipboard_Checked=true OptEnableLogging_Checked=true
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
socket="$XDG_RUNTIME_DIR/VimbraUploader"
lock="$XDG_RUNTIME_DIR/VimbraUploader.lock"
pics="$E2E_HOME/pictures"
mkdir -p "$pics"

# logged_address NAME: the address of the log row whose file name ends in NAME.
logged_address() {
    awk -v name="$1" '/<Filename>/ { hit = index($0, name "</Filename>") > 0 }
        hit && /<URL>/ { sub(/.*<URL>/, ""); sub(/<\/URL>.*/, ""); print; exit }' "$log" 2>/dev/null
}
logged() { [ -n "$(logged_address "$1")" ]; }
clipboard_is() { [ "$(paste_clipboard)" = "$1" ]; }
listening() { [ -S "$socket" ]; }

# end_by SIGNAL KEYWORD HOST_INDEX [TWICE]: a program started with SIGNAL at its default, handed
# a picture with KEYWORD, then sent SIGNAL (twice in a row with TWICE).
end_by() {
    local sig=$1 keyword=$2 index=$3 twice=${4:-} name program status address
    name="by-$sig.bmp"
    tiny_bmp "\\x$(printf %02x ${#sig})" >"$pics/$name"
    # A shell starts background jobs with SIGINT ignored; the program is started as a desktop
    # would start it.
    env --default-signal=INT,HUP "$bin/vimbra-uploader" >"$E2E_HOME/program-$sig.log" 2>&1 &
    program=$!
    E2E_PIDS+=($program)
    wait_window 'Uploader' "$program" >/dev/null || fail "$sig: no main window"
    wait_until listening || fail "$sig: the program does not listen"
    "$bin/vimbra-send" "$pics/$name" "$keyword" >"$E2E_HOME/send-$sig.log" 2>&1 ||
        fail "$sig: vimbra-send failed: $(cat "$E2E_HOME/send-$sig.log")"
    wait_until logged "$name" || fail "$sig: no log row for $name: $(cat "$log" 2>&1)"
    address=$(logged_address "$name")
    wait_until clipboard_is "$address" || fail "$sig: the address was not copied"

    kill -s "$sig" "$program"
    [ -n "$twice" ] && kill -s "$sig" "$program" 2>/dev/null
    status=0
    timeout 20 tail --pid="$program" -f /dev/null || fail "$sig: the program did not end"
    wait "$program" || status=$?
    [ "$status" = 0 ] || fail "$sig: the program ended with status $status, not as Exit does"
    E2E_PIDS+=($(keepers))
    [ -n "$(keepers)" ] || fail "$sig: no keeper serves the copied address"
    clipboard_is "$address" || fail "$sig: the clipboard holds '$(paste_clipboard)', not '$address'"
    [ -e "$socket" ] && fail "$sig: the hand-off socket is left"
    [ -e "$lock" ] && fail "$sig: the single-instance lock is left"
    grep -q "^ComboBox1_ItemIndex=$index\$" "$conf" ||
        fail "$sig: the host chosen by '$keyword' was not stored: $(grep ComboBox1 "$conf")"
    logged "$name" || fail "$sig: the log lost the row for $name"
}

end_by TERM vimbra 0
end_by HUP korvel 1 twice
end_by INT vimbra 0

# Started to ignore hangups (nohup): a hangup leaves the program running and listening.
nohup "$bin/vimbra-uploader" >"$E2E_HOME/program-nohup.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
wait_window 'Uploader' "$program" >/dev/null || fail "nohup: no main window"
wait_until listening || fail "nohup: the program does not listen"
kill -s HUP "$program"
timeout 20 "$bin/vimbra-send" >"$E2E_HOME/show.log" 2>&1 ||
    fail "nohup: the program did not answer after a hangup: $(cat "$E2E_HOME/show.log")"
kill -0 "$program" 2>/dev/null || fail "nohup: a hangup ended the program"
kill -s TERM "$program"
timeout 20 tail --pid="$program" -f /dev/null || fail "nohup: SIGTERM did not end the program"
echo "ending e2e: ok"
