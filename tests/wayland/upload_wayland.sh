#!/usr/bin/env bash
# The program in a headless Wayland desktop: it runs as a native Wayland client (started without
# an X display, its window a Wayland window with the program's application id), and a picture
# handed over by vimbra-send is uploaded to the host emulator and logged with its address.
# Usage: upload_wayland.sh gnome|sway BIN_DIR
source "$(dirname "$0")/wlsession.sh"
kind=$1 bin=$2
wl_start "$kind"
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu
wl_hostemu
wl_preferences OptCloseApp_Checked=false OptEnableLogging_Checked=true
wl_program

wait_until wl_program_shown || fail "no Wayland window of the program: $(wl_logs)"

in_session /usr/bin/python3 -c 'from PIL import Image; Image.new("RGB", (3, 2), (200, 30, 90)).save(__import__("sys").argv[1])' \
    "$WL_DIR/out/picture one.png"
wl_send "$WL_DIR/out/picture one.png" || fail "vimbra-send failed: $(wl_logs)"

stored() { [ "$(find "$WL_DIR/out/pictures" -type f 2>/dev/null | wc -l)" = 1 ]; }
wait_until stored || fail "the host did not receive the picture: $(wl_logs)"
logged() { grep -q '<URL>https\?://' "$(wl_uplog)" 2>/dev/null; }
wait_until logged || fail "no address in the upload log: $(cat "$(wl_uplog)" 2>&1)"
grep -q 'picture one.png' "$(wl_uplog)" || fail "the log row does not name the picture: $(cat "$(wl_uplog)")"
echo "upload on $kind: ok"
