#!/usr/bin/env bash
# F11 on KDE Plasma: the program's F11 button arms F11; another program's window made active and
# F11 pressed stores exactly that window with the frame KWin draws around it, named after its
# title. The program ended (its window closed) and started again in the same desktop arms F11
# again with its button, and F11 stores a second capture. The program is granted KWin's
# screenshots.
# Usage: hotkey_kde.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
source "$(dirname "$0")/kde_common.sh"
bin=$1
WL_KDE_GRANT=1
kde_session "$bin"
wl_show_picture Pattern pattern 400 300 framed
pictures pattern "$WL_DIR/out/pattern.png" 400 300
read -r fx fy fw fh _ < <(wl_window Pattern)
read -r sx sy sw sh _ < <(in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" windows --client |
    grep -P '\tPattern$')
[ "$sw $sh" = "400 300" ] && [ "$fh" -gt "$sh" ] ||
    fail "the picture window is ${sw}x$sh in a ${fw}x$fh frame, expected 400x300 with a title bar"

# f11_capture ROUND: the F11 button, the picture window made active, F11; checks what is stored.
# F11 is pressed again while nothing comes (the program may bind it after its button's click).
f11_capture() {
    local round=$1 n shot why
    n=$(captures)
    wl_click_program 172 25 # the F11 button
    wl_activate Pattern || fail "round $round: the picture window could not be made active: $(wl_windows)"
    press() {
        wl_activate Pattern >/dev/null 2>&1
        wl_input key 87
        wait_until -t 5 captures_reach $((n + 1))
    }
    wait_until -t 20 press ||
        fail "round $round: F11 stored nothing (active: $(in_session /usr/bin/python3 \
            "$WL_DIR/bin/desktop.py" active 2>&1)) $(wl_logs)"
    shot=$(newest)
    case "$(basename "$shot")" in
    *" ~ Pattern.png") ;;
    *) fail "round $round: the capture is named '$(basename "$shot")', not after the window's title" ;;
    esac
    why=$(kde_framed "$shot" "$fw" "$fh" $((sx - fx)) $((sy - fy)) "$WL_DIR/out/pattern.png") ||
        fail "round $round: not the window with its frame: $why"
}

kde_program
f11_capture 1
# Ended by closing its window (minimised or not after the capture), then started again.
in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" close vimbra-uploader
gone() { ! kill -0 "$WL_PROGRAM" 2>/dev/null; }
wait_until gone || fail "the program did not end when its window was closed: $(wl_windows)"
kde_program
f11_capture 2
[ "$(captures)" = 2 ] || fail "$(captures) captures stored, expected 2: $(list_captures)"
echo "F11 on kde, twice: ok"
