#!/usr/bin/env bash
# Paste from the clipboard in a headless sway desktop: another program (wl-copy) puts a PNG on
# the Wayland clipboard while the program's window has the focus; the paste button, enabled by
# it, stores it in "Only capture" mode as lossless PNG, pixel for pixel. Then text on the
# clipboard disables the button, a click stores nothing, and the next picture is the second
# capture. `vimbra-send --clipboard` pastes the same way while the window has the focus.
# Usage: clipboard_wayland.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
bin=$1
wl_start sway
wl_stage "$bin" vimbra-uploader vimbra-send vimbra-hostemu
wl_input_start
wl_hostemu
wl_only_capture_png
picture="$WL_DIR/out/copied.png"
pictures pattern "$picture" 61 37
chmod a+r "$picture"
wl_program

wait_until wl_program_shown || fail "the program's window did not show: $(wl_logs)"
paste_button() { wl_click_program 221 25; }
# paste_look: a digest of the paste button as the desktop shows it, the pointer away from it.
paste_look() {
    local wx wy
    read -r wx wy < <(wl_program_window)
    wl_input move 1 1
    wl_shot "$WL_DIR/out/look.png" && pictures digest "$WL_DIR/out/look.png" $((wx + 196)) "$wy" 50 50
}
# The clipboard is empty: the button's disabled look, once two looks in a row agree.
disabled_look() { [ "$(paste_look)" = "$(paste_look)" ]; }
wait_until disabled_look || fail "the paste button keeps changing"
disabled=$(paste_look)
looks_disabled() { [ "$(paste_look)" = "$disabled" ]; }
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
looks_enabled() { ! looks_disabled; }
wait_until looks_enabled || fail "a picture on the clipboard did not enable the paste button"
# The button follows the clipboard: it is clicked once it looks enabled, and clicked again only
# when no capture came of a click for 10 s (a click the desktop lost). A shorter wait clicked
# twice on a loaded machine, where the first paste took over a second to be stored, and stored
# the picture twice.
paste_until() {
    local _
    for _ in $(seq 5); do
        wait_until looks_enabled || return 1
        paste_button
        wait_until -t 10 captures_reach "$1" && return 0
    done
    return 1
}
paste_until 1 || fail "no clipboard capture stored: $(wl_logs)"
captures_are 1 || fail "$(clipboard_captures) clipboard captures, expected 1"
pictures same "$(newest)" "$picture" || fail "the stored clipboard picture differs"

copy --type text/plain <<<'plain text'
wait_until offered text/plain || fail "wl-copy did not take the clipboard for text"
wait_until looks_disabled || fail "text on the clipboard did not disable the paste button"
paste_button
copy --type image/png <"$picture"
wait_until offered image/png || fail "wl-copy did not take the clipboard again"
# looks: what the paste button looks like now, for a failure's message.
looks() { if looks_disabled; then echo disabled; else echo enabled; fi; }
paste_until 2 || fail "the picture after text was not stored (the paste button looks $(looks); windows shown: $(wl_windows | cut -f2 | paste -sd '|')): $(wl_logs)"
captures_are 2 || fail "$(clipboard_captures) clipboard captures, expected 2"

wl_send --clipboard || fail "vimbra-send --clipboard failed: $(wl_logs)"
wait_until captures_reach 3 || fail "vimbra-send --clipboard stored nothing: $(wl_logs)"
captures_are 3 || fail "$(clipboard_captures) clipboard captures, expected 3"
pictures same "$(newest)" "$picture" || fail "the picture pasted by the command differs"
echo "clipboard on sway: ok"
