#!/usr/bin/env bash
# Click on the area-capture button -> the full-screen selection window mapped, measured by the X
# server's MapNotify, for the program and, where it is installed, for `flameshot gui` (its daemon
# running) in the same run, alternating. Prints each tool's median and the ratio.
# Usage: bench/capture/first_frame.sh BIN_DIR [ROUNDS]   (Xvfb 1600x1000 with a window manager)
source "$(dirname "$0")/../../tests/e2e/xsession.sh"
bin="$1"
rounds="${2:-15}"
probe="${PROBE:-$bin/first_frame_probe}"
start_xsession
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
mkdir -p "$(dirname "$conf")"
printf '%s\n' '[General]' OptCheckNewVersion_Checked=false PopupMenu2_Tag=1 ModeBox_ItemIndex=1 >"$conf"
"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
win=$(wait_window 'Uploader' "$program") || fail "no main window"
# The button's middle: 74,25 in the window's client area.
eval "$(xdotool getwindowgeometry --shell "$win")"
bx=$((X + 74))
by=$((Y + 25))
shown() { xdotool search --onlyvisible --pid "$program" --name 'Uploader' >/dev/null 2>&1; }

flameshot=
if command -v flameshot >/dev/null && command -v dbus-launch >/dev/null; then
    eval "$(dbus-launch --sh-syntax)"
    E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
    flameshot >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    sleep 1
    flameshot=yes
fi
ours=()
theirs=()
for _ in $(seq "$rounds"); do
    wait_until shown || fail "the main window did not come back"
    sleep 0.3
    t=$("$probe" click "$bx" "$by") || fail "no selection window"
    ours+=("$t")
    xdotool key Escape
    if [ -n "$flameshot" ]; then
        sleep 0.3
        t=$("$probe" run flameshot gui) || fail "flameshot showed nothing"
        theirs+=("$t")
        xdotool key Escape
    fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m_ours=$(median "${ours[@]}")
echo "vimbra-uploader: median ${m_ours} ms over ${#ours[@]} (${ours[*]})"
if [ -n "$flameshot" ]; then
    m_theirs=$(median "${theirs[@]}")
    echo "flameshot gui:   median ${m_theirs} ms over ${#theirs[@]} (${theirs[*]})"
    awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { printf "ratio: %.2f\n", a / b }'
fi
