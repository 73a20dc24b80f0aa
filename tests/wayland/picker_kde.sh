#!/usr/bin/env bash
# The window picker on KDE Plasma: `vimbra-send --window` opens KDE's own window chooser
# ("Screen Sharing", through the ScreenCast portal), a cell is clicked and "Share"; the program
# stores one frame of that window, in "Only capture" mode as lossless PNG: another program's
# window showing a known picture must come out as exactly its pixels. The chooser lists our own
# window too, in an order of its own: a pick that turns out to be our window (its size) is
# followed by a pick of the other cell.
# Usage: picker_kde.sh BIN_DIR
source "$(dirname "$0")/wlsession.sh"
source "$(dirname "$0")/kde_common.sh"
bin=$1
kde_session "$bin"
wl_show_picture Pattern pattern 400 300
pictures pattern "$WL_DIR/out/pattern.png" 400 300
kde_program
read -r _ _ mw mh _ < <(wl_windows | grep -P ' vimbra-uploader\t')

chooser_gone() { ! wl_window "Screen Sharing — Portal" >/dev/null; }
# share CELL: the chooser opened, its cell (1 or 2, in its first row) chosen and shared; prints
# the stored picture. The chooser (KDE 5.27, 563x536) shows its cells 258 points apart from 152,264
# of its top-left corner, and "Share" 138,25 from its bottom-right one. A click before the chooser
# has drawn itself is lost: the cell and "Share" are clicked again while it stays open.
share() {
    local n dx dy dw dh
    n=$(captures)
    wl_send --window || fail "vimbra-send --window failed: $(wl_logs)"
    read -r dx dy dw dh < <(kde_dialog "Screen Sharing — Portal")
    pick() {
        kde_click $((dx + 152 + ($1 - 1) * 258)) $((dy + 264))
        kde_click $((dx + dw - 138)) $((dy + dh - 25))
        wait_until -t 2 chooser_gone
    }
    wait_until pick "$1" || fail "the chooser stayed open after picking cell $1 and Share: $(wl_windows)"
    wait_until captures_reach $((n + 1)) || fail "nothing stored after picking cell $1: $(wl_logs)"
    newest
}
shot=$(share 1)
if [ "$(pictures size "$shot")" = "${mw}x$mh" ]; then
    wait_until wl_program_shown || fail "the program's window did not come back"
    shot=$(share 2)
fi
why=$(pictures same "$shot" "$WL_DIR/out/pattern.png" 2>&1) ||
    fail "the picked window was not stored as shown ($(pictures size "$shot")): $why"
echo "window picker on kde: ok"
