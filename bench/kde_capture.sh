#!/usr/bin/env bash
# Captures on KDE Plasma (KWin 5.27, headless), in one desktop where the program is granted KWin's
# screenshots:
# 1. a whole-screen capture through KWin's ScreenShot2 against the same through the Screenshot
#    portal, each round from the call until the whole picture is in hand (kde_shots.py);
# 2. F11 pressed with another program's window active (the program's F11 button clicked before
#    each round) until the capture file is stored.
# Prints every round, the medians and the ratio, in ms.
# Measured 2026-12-18 on the 2-core build machine (1280x800, KWin 5.27.5 on llvmpipe), 10 rounds:
# whole screen through ScreenShot2 100.4 ms, through the portal 218.6 ms (ratio 2.18); F11 to the
# capture file stored 347 ms (the key held 30 ms, the active window taken through ScreenShot2).
# Usage: bench/kde_capture.sh BIN_DIR [ROUNDS]   (default 10 rounds; WL_TEST_BIN: as for the
#        KDE tests, where kwin_input and wl_picture_window are when not in BIN_DIR)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/wayland/wlsession.sh"
source "$here/../tests/wayland/kde_common.sh"
bin=$1 rounds=${2:-10}
# KWin grants an executable by the first desktop file naming it, and the system's own one for the
# Python interpreter grants nothing: the timing script runs in a copy of the interpreter, at a
# path of the session's own.
# shellcheck disable=SC2034 # read by wlsession.sh
WL_KDE_GRANT=1 WL_KDE_TRUST="bin/python3 X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"
kde_session "$bin"
cp "$(realpath /usr/bin/python3)" "$WL_DIR/bin/python3"
cp "$here/kde_shots.py" "$WL_DIR/bin/"
[ "$(id -u)" != 0 ] || chown 65534:65534 "$WL_DIR/bin/kde_shots.py" "$WL_DIR/bin/python3"
wl_show_picture Pattern pattern 400 300 framed

echo "== whole screen: KWin's ScreenShot2 against the Screenshot portal"
in_session "$WL_DIR/bin/python3" "$WL_DIR/bin/kde_shots.py" "$rounds" || fail "the screenshots failed: $(wl_logs)"

echo "== F11 pressed -> capture file stored"
kde_program
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
times=()
for round in $(seq "$rounds"); do
    # The program's window, minimised by the F11 button, is brought back for the next click.
    wl_program_shown || wl_activate vimbra-uploader >/dev/null
    wait_until wl_program_shown || fail "round $round: the program's window is not shown: $(wl_windows)"
    n=$(captures)
    wl_click_program 172 25 # the F11 button
    wl_activate Pattern >/dev/null || fail "round $round: the picture window could not be made active"
    start=$(date +%s%N)
    wl_input key 87
    end=$((SECONDS + 10))
    until [ "$(captures)" -gt "$n" ]; do
        [ "$SECONDS" -lt "$end" ] || fail "round $round: F11 stored nothing in 10 s: $(wl_logs)"
        sleep 0.005
    done
    times+=($((($(date +%s%N) - start) / 1000000)))
    echo "round $round: ${times[-1]} ms"
done
echo "median F11 -> stored: $(printf '%s\n' "${times[@]}" | median) ms of $rounds"
