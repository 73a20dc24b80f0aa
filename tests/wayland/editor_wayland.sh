#!/usr/bin/env bash
# The capture editor as a native Wayland window in a headless sway session: vimbra-send --edit on
# a picture opens "Edit capture" (a normal window, placed by the compositor) showing the picture
# one to one; the pixelate tool (X), a drag and Ctrl+Return upload the edited copy to the host
# emulator, pixelated exactly over the dragged rectangle; the user's file is unchanged.
# Usage: editor_wayland.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
bin=$1
# Windows float where they open: none is moved or resized by another opening.
# shellcheck disable=SC2034 # read by wlsession.sh
WL_SWAY_EXTRA='for_window [app_id=".*"] floating enable'
wl_start sway
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu
wl_input_start
wl_hostemu
wl_only_capture_png
wl_program
wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"

mine="$WL_DIR/out/mine.png"
pictures pattern "$mine" 240 160
cp "$mine" "$WL_DIR/out/mine.orig"
wl_send --edit "$mine" || fail "vimbra-send --edit failed: $(wl_logs)"
wait_until wl_window "Edit capture" >/dev/null || fail "no editor window: $(wl_logs)"
shot="$WL_DIR/out/shot.png"
shown() { wl_shot "$shot" && pictures find "$shot" "$mine" >/dev/null; }
wait_until shown || fail "the editor does not show the picture one to one: $(wl_logs)"
read -r ex ey < <(pictures find "$shot" "$mine")
# A click in the editor first, so that its keyboard focus has come before the key (a click
# draws nothing).
wl_input move $((ex + 5)) $((ey + 5))
wl_input press
wl_input release
# Each wtype is a new keyboard of the seat, whose key map the program takes in before its first
# key: wtype waits a moment before pressing (-s; nothing tells when the map is taken).
in_session wtype -s 300 -k x
# changed_box A B: the box of the pixels that differ, "X0 Y0 X1 Y1" (right and bottom excluded).
changed_box() {
    /usr/bin/python3 -c 'import sys; from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
print(ImageChops.difference(a, b).getbbox())' "$1" "$2"
}
uploaded() { find "$WL_DIR/out/pictures" -type f 2>/dev/null | head -n 1 | grep .; }
wl_drag $((ex + 40)) $((ey + 30)) $((ex + 140)) $((ey + 110))
in_session wtype -s 300 -M ctrl -k Return -m ctrl
wait_until uploaded >/dev/null || fail "the edited picture was not uploaded: $(wl_logs)"
QT_QPA_PLATFORM=offscreen "$bin/e2e_picture" edited "$(uploaded)" "$mine" 40 30 100 80 pixelated ||
    fail "the uploaded picture is not pixelated exactly over the dragged rectangle (the picture at $ex,$ey; changed: $(changed_box "$(uploaded)" "$mine")) $(wl_logs)"
cmp -s "$mine" "$WL_DIR/out/mine.orig" || fail "the user's file was changed"
echo "editor on sway: ok"
