#!/usr/bin/env bash
# `vimbra-send --active` on KDE Plasma, another program's window active.
# - Granted KWin's screenshots: exactly that window with the frame KWin draws around it is stored,
#   and no dialog (of the portal or any other) shows at any time: the window list is watched from
#   before the command until the capture is stored.
# - dialog, not granted: KDE's Screenshot portal asks ("Request screenshot"); its "Take", then
#   "Save" clicked, a capture is stored.
# - installed: the installed program (/usr/bin), granted by nothing but the package's own desktop
#   entry, as the granted case (the package test runs this once the package is installed).
# Usage: active_kde.sh [dialog|installed] BIN_DIR
source "$(dirname "$0")/wlsession.sh"
source "$(dirname "$0")/kde_common.sh"
bin=${*: -1} variant=
[ $# = 2 ] && { [[ $1 = dialog || $1 = installed ]] || fail "unknown variant $1"; variant=$1; }
# shellcheck disable=SC2034 # read by wlsession.sh and kde_common.sh
case "$variant" in
'') WL_KDE_GRANT=1 ;;
installed)
    [ -x /usr/bin/vimbra-uploader ] || fail "the program is not installed"
    WL_PROGRAMS=/usr/bin variant=
    ;;
esac
kde_session "$bin"
wl_show_picture Pattern pattern 400 300 framed
pictures pattern "$WL_DIR/out/pattern.png" 400 300
read -r fx fy fw fh _ < <(wl_window Pattern)
read -r sx sy _ < <(in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" windows --client |
    grep -P '\tPattern$')
kde_program
main=$(wl_windows | awk -F '\t' '$1 ~ / vimbra-uploader$/ { print $2; exit }')
wl_activate Pattern >/dev/null || fail "the picture window could not be made active: $(wl_windows)"

if [ -z "$variant" ]; then
    # Every listing while the capture runs, one after the other, in seen.txt.
    seen="$WL_DIR/out/seen.txt"
    (
        trap 'exit 0' TERM
        while :; do wl_windows >>"$seen" 2>/dev/null; echo -- >>"$seen"; done
    ) &
    watcher=$!
    WL_PIDS+=("$watcher")
    wait_until grep -qx -- -- "$seen" || fail "the window list could not be watched"
    wl_send --active || fail "vimbra-send --active failed: $(wl_logs)"
    # Any window but these two: a portal's dialog, or a message of the program.
    others() { awk -F '\t' -v main="$main" '$0 != "--" && $2 != "Pattern" && $2 != main' "$seen" | sort -u; }
    wait_until captures_reach 1 ||
        fail "nothing stored; windows seen besides the picture and the program's window: $(others) $(wl_logs)"
    # One more whole listing after the capture.
    lists() { grep -cx -- -- "$seen"; }
    n=$(lists)
    listed_after() { [ "$(lists)" -gt $((n + 1)) ]; }
    wait_until listed_after || fail "the window list could not be watched"
    kill "$watcher"
    [ -z "$(others)" ] || fail "other windows showed while the active window was taken: $(others)"
    shot=$(newest)
    why=$(kde_framed "$shot" "$fw" "$fh" $((sx - fx)) $((sy - fy)) "$WL_DIR/out/pattern.png") ||
        fail "not the window with its frame: $why"
    [ "$(captures)" = 1 ] || fail "$(captures) captures stored, expected 1: $(list_captures)"
    echo "active window on kde, granted: ok"
    exit 0
fi

# The dialog (KDE 5.27, 443x386): "Take" 51,25 and "Save" 227,25 from its bottom-right corner;
# "Save" is enabled once the screenshot "Take" asks for is there. "Save" is clicked first, then
# "Take", again and again, where the dialog is then, while it stays open: a click before the
# dialog has drawn itself is lost, and so is one on "Save" before a screenshot was taken.
dialog="Request screenshot — Portal"
wl_send --active || fail "vimbra-send --active failed: $(wl_logs)"
kde_dialog "$dialog" >/dev/null
dialog_gone() { ! wl_window "$dialog" >/dev/null; }
answer() {
    local dx dy dw dh
    read -r dx dy dw dh _ < <(wl_window "$dialog") || return 0
    kde_click $((dx + dw - 227)) $((dy + dh - 25))
    wait_until -t 1 dialog_gone && return 0
    kde_click $((dx + dw - 51)) $((dy + dh - 25))
    wait_until -t 2 dialog_gone
}
wait_until answer || fail "the dialog stayed open after Take and Save: $(wl_windows)"
wait_until captures_reach 1 || fail "nothing stored after the dialog: $(wl_logs)"
[ "$(captures)" = 1 ] || fail "$(captures) captures stored, expected 1: $(list_captures)"
echo "active window on kde through the portal's dialog: stored $(pictures size "$(newest)"): ok"
