#!/usr/bin/env bash
# The real program under Xvfb uploads the pictures of its command line: started with two pictures
# in a folder whose name has a blank and the keyword "korvel" while the Vimbra host is stored,
# with "Close app after upload" ticked, it sends both to the Korvel host in order, stores the
# host choice and ends by itself. Usage: upload_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1/vimbra-uploader"
start_xsession
start_hostemu "$1"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
cat >>"$conf" <<'INI'
[General]
ComboBox1_ItemIndex=0
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=true
OptEnableLogging_Checked=true
INI

pics="$E2E_HOME/my pictures"
mkdir -p "$pics"
tiny_bmp >"$pics/first.bmp"
tiny_bmp >"$pics/second.bmp"

"$bin" "$pics/first.bmp" "$pics/second.bmp" korvel >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
timeout 60 tail --pid="$pid" -f /dev/null ||
    fail "program did not end after the uploads: $(cat "$E2E_HOME/program.log")"

stored=$(ls "$E2E_HOME/pictures" 2>/dev/null | wc -l)
[ "$stored" = 2 ] || fail "the host received $stored pictures, expected 2"
grep -q '^ComboBox1_ItemIndex=1$' "$conf" || fail "the host keyword was not stored: $(cat "$conf")"
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
[ -f "$log" ] || fail "no upload log written"
first=$(grep -n 'first.bmp' "$log" | head -n 1 | cut -d: -f1)
second=$(grep -n 'second.bmp' "$log" | head -n 1 | cut -d: -f1)
[ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
    fail "log rows missing or out of order: $(cat "$log")"
echo "upload e2e: ok"
