# Helpers for end-to-end tests: a private X server with a window manager and a private home.
# Source it; call start_xsession first. Everything started is stopped on exit.
set -euo pipefail

E2E_PIDS=()
cleanup_xsession() {
    local pid
    for pid in "${E2E_PIDS[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    [ -n "${E2E_HOME:-}" ] && rm -rf "$E2E_HOME"
}
trap cleanup_xsession EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_xsession [--no-window-manager]: the window manager's process id is in E2E_WM_PID.
start_xsession() {
    E2E_HOME=$(mktemp -d)
    export HOME="$E2E_HOME" XDG_CONFIG_HOME="$E2E_HOME/.config" XDG_DATA_HOME="$E2E_HOME/.local/share"
    export XDG_RUNTIME_DIR="$E2E_HOME/run"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    local fifo="$E2E_HOME/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    local display
    read -r -t 20 display <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=":$display"
    [ "${1:-}" = --no-window-manager ] && return 0
    start_wm
}

E2E_WM_PID= # the session's window manager
# The session's window manager: openbox with the system's settings, but without the iconify
# animation (it moves the frame around for a while after the state changed, so a window's place read
# right after minimising or restoring would be a passing one).
start_wm() {
    local rc=
    if [ -r /etc/xdg/openbox/rc.xml ]; then
        rc="$E2E_HOME/openbox-rc.xml"
        sed 's#<animateIconify>yes</animateIconify>#<animateIconify>no</animateIconify>#' \
            /etc/xdg/openbox/rc.xml >"$rc"
    fi
    local attempt
    for attempt in 1 2 3; do
        openbox --replace ${rc:+--config-file "$rc"} >"$E2E_HOME/openbox.log" 2>&1 &
        E2E_WM_PID=$!
        E2E_PIDS+=($E2E_WM_PID)
        wm_manages && return 0
        kill "$E2E_WM_PID" 2>/dev/null || true
        wait "$E2E_WM_PID" 2>/dev/null || true
    done
    fail "window manager does not manage windows: $(cat "$E2E_HOME/openbox.log")"
}

# wm_manages: whether the window manager just started owns the screen and manages a window mapped
# now. Under load it can miss a window mapped while it is still starting up, so a throw-away
# window is mapped (again, fresh, if it was missed) until one is listed among the managed clients.
wm_manages() {
    local _ probe id
    for _ in $(seq 100); do
        kill -0 "$E2E_WM_PID" 2>/dev/null || return 1
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    for _ in 1 2 3; do
        xmessage -title e2e-wm-probe -geometry 60x30+0+0 probe >/dev/null 2>&1 &
        probe=$!
        id=$(timeout 10 xdotool search --sync --name '^e2e-wm-probe$' | head -n 1) || true
        if [ -n "$id" ] && wm_wait_listed "$id"; then
            kill "$probe" 2>/dev/null || true
            wait "$probe" 2>/dev/null || true
            wm_wait_unlisted "$id"
            return 0
        fi
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
    done
    return 1
}

# wm_lists ID: whether the window manager lists the window among its clients.
wm_lists() {
    xprop -root _NET_CLIENT_LIST 2>/dev/null | tr -c '0-9a-fx\n' ' ' | tr ' ' '\n' |
        grep -qix "$(printf '0x%x' "$1")"
}
wm_wait_listed() {
    local _
    for _ in $(seq 30); do
        wm_lists "$1" && return 0
        sleep 0.1
    done
    return 1
}
wm_wait_unlisted() {
    local _
    for _ in $(seq 50); do
        wm_lists "$1" || return 0
        sleep 0.1
    done
    return 0
}

# start_hostemu BIN_DIR [OPTION...]: the host emulator on loopback, written into the program's
# preferences, so that nothing the program does (the version check at start, uploads) leaves the
# machine. Further options go to the emulator (faults, records).
start_hostemu() {
    local conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
    local log="$E2E_HOME/hostemu.log"
    local bin="$1"
    shift
    "$bin/vimbra-hostemu" --port 0 --store "$E2E_HOME/pictures" --write-config "$conf" "$@" \
        >"$log" 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do
        grep -q '^written to' "$log" && return 0
        sleep 0.1
    done
    fail "host emulator did not start: $(cat "$log")"
}

# wait_window TITLE-REGEX PID: prints the id of the process's window whose title matches.
wait_window() {
    timeout 20 xdotool search --sync --all --onlyvisible --pid "$2" --name "$1" | head -n 1
}

# wait_until CMD...: polls CMD every 0.1 s for up to 30 seconds.
wait_until() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# paste_clipboard [XCLIP-OPTIONS]: the clipboard's text as another program pastes it.
paste_clipboard() {
    timeout 10 xclip -selection clipboard -o "$@" 2>/dev/null
}

# keepers: the clipboard keepers of this test's session (other sessions may run their own).
keepers() {
    local pid
    for pid in $(pgrep -x vimbra-clipkeep || true); do
        { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
    done
    return 0
}

# tiny_bmp [BYTE]: a valid 2 x 1 24-bit BMP picture on stdout; BYTE (printf %b, default \x00)
# sets one channel of its second pixel, so pictures can be told apart.
tiny_bmp() {
    printf 'BM\x3e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00'
    printf '\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00'
    printf '\x08\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\x00\x00\xff\x00%b\x00\xff\x00\x00\x00' "${1:-\x00}"
}

# only_capture_png [LINE...]: the program's preferences for capture tests, written before it
# starts: "Only capture" mode, pictures kept at their size as lossless PNG, no version check;
# further "Key=value" lines join them. Sets $captures, the folder the captures go to.
only_capture_png() {
    local conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
    mkdir -p "$(dirname "$conf")"
    {
        printf '%s\n' '[General]' ModeBox_ItemIndex=1 OptCheckNewVersion_Checked=false \
            SizeOriginal_Checked=true Size800_Checked=false Size1200_Checked=false \
            Size1600_Checked=false SizeResizeIf_Checked=false QPNG_Checked=true \
            QJpeg100_Checked=false QJpeg85_Checked=false QLower_Checked=false "$@"
    } >>"$conf"
    captures="$XDG_DATA_HOME/Vimbra Uploader/Captures"
}
