#!/usr/bin/env bash
# Paste from the clipboard in a headless sway desktop: another program (wl-copy) puts a PNG on
# the Wayland clipboard while the program's window has the focus; the paste button stores it,
# in "Only capture" mode as lossless PNG, pixel for pixel. Then text on the clipboard: a click
# stores nothing, and the next picture is the second capture.
# Usage: clipboard_wayland.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
bin=$1
wl_start sway
wl_stage "$bin" vimbra-uploader vimbra-hostemu
wl_input_start
wl_hostemu
wl_preferences ModeBox_ItemIndex=1 SizeOriginal_Checked=true Size800_Checked=false \
    Size1200_Checked=false Size1600_Checked=false SizeResizeIf_Checked=false QPNG_Checked=true \
    QJpeg100_Checked=false QJpeg85_Checked=false QLower_Checked=false
pictures() { /usr/bin/python3 "$WL_TOOLS/pictures.py" "$@"; }
picture="$WL_DIR/out/copied.png"
pictures pattern "$picture" 61 37
chmod a+r "$picture"
wl_program

wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"
paste_button() { wl_click_program 221 25; }
clipboard_captures() {
    find "$(wl_captures)" -maxdepth 1 -name '*Clipboard*.png' 2>/dev/null | wc -l
}
captures_are() { [ "$(clipboard_captures)" = "$1" ]; }
captures_reach() { [ "$(clipboard_captures)" -ge "$1" ]; }
newest() { find "$(wl_captures)" -maxdepth 1 -name '*Clipboard*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-; }
copy() { in_session wl-copy "$@" 2>>"$WL_DIR/out/wl-copy.log"; }
offered() { in_session wl-paste --list-types 2>/dev/null | grep -qx "$1"; }

copy --type image/png <"$picture"
wait_until offered image/png || fail "wl-copy did not take the clipboard"
# The button follows the clipboard; a click lands once it is enabled, so click until stored.
paste_until() {
    local _
    for _ in $(seq 50); do
        paste_button
        wait_until -t 1 captures_reach "$1" && return 0
    done
    return 1
}
paste_until 1 || fail "no clipboard capture stored: $(wl_logs)"
captures_are 1 || fail "$(clipboard_captures) clipboard captures, expected 1"
pictures same "$(newest)" "$picture" || fail "the stored clipboard picture differs"

copy --type text/plain <<<'plain text'
wait_until offered text/plain || fail "wl-copy did not take the clipboard for text"
paste_button
copy --type image/png <"$picture"
wait_until offered image/png || fail "wl-copy did not take the clipboard again"
paste_until 2 || fail "the picture after text was not stored: $(wl_logs)"
captures_are 2 || fail "$(clipboard_captures) clipboard captures, expected 2"
echo "clipboard on sway: ok"
