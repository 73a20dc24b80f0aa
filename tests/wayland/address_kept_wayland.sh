#!/usr/bin/env bash
# A copied address outlives the program in a headless sway desktop: the program uploads a picture
# given on its command line, copies the address (no input event reaches it meanwhile, so only
# wl-copy can take the clipboard for it) and ends ("Close app after upload"); afterwards wl-paste
# gives exactly the logged address.
# Usage: address_kept_wayland.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
bin=$1
wl_start sway
wl_stage "$bin" vimbra-uploader vimbra-hostemu
wl_hostemu
wl_preferences OptCloseApp_Checked=true OptEnableLogging_Checked=true \
    OptCopyToClipboard_Checked=true OptLaunchInBrowser_Checked=false
in_session /usr/bin/python3 -c 'from PIL import Image; Image.new("RGB", (3, 2), (20, 130, 90)).save(__import__("sys").argv[1])' \
    "$WL_DIR/out/kept.png"
# Something else on the clipboard first, so an address that was never copied cannot pass.
in_session wl-copy 'before the upload'

wl_program "$WL_DIR/out/kept.png"
ended() { ! kill -0 "$WL_PROGRAM" 2>/dev/null; }
wait_until -t 60 ended || fail "the program did not end after its upload: $(wl_logs)"
address=$(sed -n 's|.*<URL>\(https\{0,1\}://[^<]*\)</URL>.*|\1|p' "$(wl_uplog)" 2>/dev/null | tail -n 1)
[ -n "$address" ] || fail "no address in the upload log: $(cat "$(wl_uplog)" 2>&1) $(wl_logs)"
pasted=$(in_session wl-paste --no-newline 2>&1) || fail "wl-paste failed: $pasted"
[ "$pasted" = "$address" ] || fail "pasted '$pasted', expected '$address': $(wl_logs)"
echo "address kept after the program on sway: ok"
