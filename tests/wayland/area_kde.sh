#!/usr/bin/env bash
# An area capture on KDE Plasma with the pointer inside the area: another program shows a known
# picture; with the pointer resting over it, `vimbra-send --area` makes the running program show
# its selection window ("Cropped Capture", covering the screen); a drag inside the picture, the
# pointer then left in the middle of the area, stores exactly the picture's pixels between both
# ends (both included). The program is granted KWin's screenshots, which leave the pointer out;
# KDE's Screenshot portal draws it in.
# Usage: area_kde.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
source "$(dirname "$0")/kde_common.sh"
bin=$1
WL_KDE_GRANT=1
kde_session "$bin"
wl_show_picture Pattern pattern 400 300
read -r px py pw ph _ < <(wl_window Pattern)
[ "$pw $ph" = "400 300" ] || fail "the picture window is ${pw}x$ph, expected a frameless 400x300"
pictures pattern "$WL_DIR/out/pattern.png" 400 300
kde_program

# From 300,220 of the picture to 100,70, dragged the other way round; the pointer rests in the
# middle of the area from before the command until the capture is stored.
x1=$((px + 100)) y1=$((py + 70)) x2=$((px + 300)) y2=$((py + 220))
mx=$(((x1 + x2) / 2)) my=$(((y1 + y2) / 2))
wl_input move "$mx" "$my"
wl_send --area || fail "vimbra-send --area failed: $(wl_logs)"
wait_until wl_window "Cropped Capture" >/dev/null || fail "no area selection window: $(wl_windows) $(wl_logs)"
read -r cx cy cw ch _ < <(wl_window "Cropped Capture")
[ "$cx $cy ${cw}x$ch" = "0 0 $KDE_SCREEN" ] ||
    fail "the selection window covers ${cw}x$ch at $cx,$cy, not the screen"
# A drag that comes before the window takes the pointer is lost: dragged again while the
# selection stays open.
drag() {
    wl_window "Cropped Capture" >/dev/null && wl_drag "$x2" "$y2" "$x1" "$y1" &&
        wl_input move "$mx" "$my"
    wait_until -t 1 captures_reach 1
}
wait_until drag || fail "no area capture stored: $(wl_windows) $(wl_logs)"
[ "$(captures)" = 1 ] || fail "$(captures) captures stored, expected 1: $(list_captures)"
shot=$(newest)
why=$(pictures same "$shot" "$WL_DIR/out/pattern.png" 100 70 201 151 2>&1) ||
    fail "the stored area ($(pictures size "$shot")) is not the picture's pixels 100,70 to 300,220" \
        "with the pointer resting at $mx,$my: $why"
echo "area capture on kde with the pointer inside: ok"
