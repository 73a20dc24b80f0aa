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

# start_xsession [--no-window-manager] [--dpi N] [--without EXTENSION]: an Xvfb screen of
# 1280 x 800; --dpi N puts "Xft.dpi: N" into the server's resources (a desktop scaled by N / 96);
# --without turns one of the server's extensions off. The window manager's process id is in
# E2E_WM_PID.
start_xsession() {
    local wm=yes dpi= without=()
    while (($#)); do
        case "$1" in
        --no-window-manager) wm= ;;
        --dpi) dpi=$2 && shift ;;
        --without) without+=(-extension "$2") && shift ;;
        *) fail "start_xsession: unknown option $1" ;;
        esac
        shift
    done
    new_home
    local fifo="$E2E_HOME/displayfd" attempt display server
    mkfifo "$fifo"
    # A server that named its display but cannot be reached there (seen once in a full run: every
    # client of the display failed at once, perhaps a display a server ending just then still
    # answered for) is ended and another one started.
    for attempt in 1 2 3; do
        # The resources live as long as the server: it must not reset when its last client leaves.
        Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp ${dpi:+-noreset} "${without[@]}" \
            3>"$fifo" >"$E2E_HOME/xvfb.log" 2>&1 &
        server=$!
        E2E_PIDS+=($server)
        read -r -t 20 display <"$fifo" || fail "Xvfb did not start: $(cat "$E2E_HOME/xvfb.log")"
        export DISPLAY=":$display"
        display_answers && break
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        [ "$attempt" -lt 3 ] || fail "Xvfb's display $DISPLAY cannot be opened: $(cat "$E2E_HOME/xvfb.log")"
    done
    [ -n "$dpi" ] && set_dpi "$dpi"
    [ -n "$wm" ] || return 0
    start_wm
}

# display_answers: whether the display of DISPLAY can be opened, tried for up to 5 s.
display_answers() {
    local _
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# new_home: a private home, configuration and runtime folder for the session.
new_home() {
    E2E_HOME=$(mktemp -d)
    export HOME="$E2E_HOME" XDG_CONFIG_HOME="$E2E_HOME/.config" XDG_DATA_HOME="$E2E_HOME/.local/share"
    export XDG_RUNTIME_DIR="$E2E_HOME/run"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_SCALE_FACTOR
}

# set_dpi N: the desktop's font resolution in the X resources, as a desktop scaled by N / 96
# sets it; programs started afterwards scale by it.
set_dpi() {
    echo "Xft.dpi: $1" >"$E2E_HOME/resources"
    xrdb -nocpp -merge "$E2E_HOME/resources" || fail "xrdb could not set Xft.dpi"
    xrdb -query | grep -q "^Xft.dpi:[[:space:]]*$1\$" || fail "Xft.dpi is not $1: $(xrdb -query)"
}

# start_xorg_monitors WIDTHxHEIGHT MONITOR...: an X server of several monitors without a GPU: Xorg
# with the dummy video driver, a private configuration and log, a framebuffer of the given size,
# and a monitor for each MONITOR (WIDTHxHEIGHT+X+Y), the first one the primary. No window
# manager. Exits with 77 (the test is skipped) when Xorg, xrandr, gtf or the dummy driver is not
# installed.
start_xorg_monitors() {
    local fb=$1
    shift
    if ! command -v Xorg >/dev/null || ! command -v xrandr >/dev/null || ! command -v gtf >/dev/null ||
        [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
        echo "SKIP: Xorg, xrandr or the dummy video driver is not installed"
        exit 77
    fi
    new_home
    mkdir -p "$E2E_HOME/xorg.conf.d"
    printf '%s\n' \
        'Section "ServerFlags"' '    Option "AutoAddDevices" "false"' \
        '    Option "AutoAddGPU" "false"' '    Option "DontVTSwitch" "true"' 'EndSection' \
        'Section "Device"' '    Identifier "dummy"' '    Driver "dummy"' '    VideoRam 256000' \
        'EndSection' \
        'Section "Monitor"' '    Identifier "monitor"' '    HorizSync 5.0-1000.0' \
        '    VertRefresh 5.0-200.0' 'EndSection' \
        'Section "Screen"' '    Identifier "screen"' '    Device "dummy"' \
        '    Monitor "monitor"' '    DefaultDepth 24' '    SubSection "Display"' \
        '        Depth 24' '        Virtual 4096 2048' '    EndSubSection' 'EndSection' \
        >"$E2E_HOME/xorg.conf"
    local fifo="$E2E_HOME/displayfd"
    mkfifo "$fifo"
    Xorg -displayfd 3 -config "$E2E_HOME/xorg.conf" -configdir "$E2E_HOME/xorg.conf.d" \
        -logfile "$E2E_HOME/xorg.log" -nolisten tcp -noreset -novtswitch -sharevts \
        3>"$fifo" >"$E2E_HOME/xorg.out" 2>&1 &
    E2E_PIDS+=($!)
    local display
    read -r -t 30 display <"$fifo" || fail "Xorg did not start: $(tail -n 20 "$E2E_HOME/xorg.out")"
    export DISPLAY=":$display"
    # One output of the driver per monitor, each showing a mode of the monitor's size: the
    # server then has a CRTC per monitor, keeps the pointer on them and lists them as RandR
    # monitors.
    local outputs=() monitor i=0 w h x y args=(--fb "$fb")
    read -r -a outputs <<<"$(xrandr | awk '/ (dis)?connected/ { printf "%s ", $1 }')"
    [ "${#outputs[@]}" -ge $# ] || fail "Xorg has ${#outputs[@]} outputs for $# monitors: $(xrandr)"
    for monitor in "$@"; do
        IFS='x+' read -r w h x y <<<"$monitor"
        if ! xrandr | grep -q "^ *e2e-${w}x$h "; then
            # shellcheck disable=SC2046 # the modeline's fields, one word each
            xrandr --newmode "e2e-${w}x$h" $(gtf "$w" "$h" 60 |
                awk '/Modeline/ { $1 = ""; $2 = ""; print tolower($0) }') ||
                fail "no mode ${w}x$h"
        fi
        xrandr --addmode "${outputs[$i]}" "e2e-${w}x$h" || fail "no mode ${w}x$h for ${outputs[$i]}"
        args+=(--output "${outputs[$i]}" --mode "e2e-${w}x$h" --pos "${x}x$y")
        [ "$i" = 0 ] && args+=(--primary)
        i=$((i + 1))
    done
    xrandr "${args[@]}" || fail "xrandr ${args[*]} failed: $(xrandr)"
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $#" ] ||
        fail "monitors: $(xrandr --listmonitors)"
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

# uploads_of PICTURE: how many times the emulator took the picture (by name; its record file
# in $record). log_rows_of PICTURE: its rows in the upload log ($log). all_uploaded PICTURE...:
# each taken at least once.
uploads_of() { awk -v f="$(basename "$1")" '$3 == f' "$record" | wc -l; }
log_rows_of() { grep -c "/$(basename "$1")</Filename>" "$log" 2>/dev/null || true; }
all_uploaded() {
    local p
    for p in "$@"; do [ "$(uploads_of "$p")" -ge 1 ] || return 1; done
}

# picture: a new small picture of its own in the folder $pics (made when missing), its path in
# $pic; each call's picture differs from the last 255.
pictures_made=0
picture() {
    pictures_made=$((pictures_made + 1))
    mkdir -p "$pics"
    pic="$pics/p$pictures_made.bmp"
    tiny_bmp "\\x$(printf %02x $((pictures_made % 256)))" >"$pic"
}

# write_preferences KEY=VALUE...: adds the values to the program's preferences (the file that
# start_hostemu wrote, in $conf afterwards) under [General].
write_preferences() {
    conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
    printf '%s\n' '[General]' "$@" >>"$conf"
}

# visible_windows [--pid PID] [--name REGEX]: ids of the visible windows that match. A window
# destroyed while xdotool looks at it kills xdotool with BadWindow (Xlib's default handler), so
# such a search is made again; only a search that ran to its end counts.
visible_windows() {
    local out errors="${E2E_HOME:-/tmp}/.xdotool-search.$$.err"
    for _ in 1 2 3 4 5; do
        out=$(xdotool search --all --onlyvisible "$@" 2>"$errors") || true
        grep -q '^X Error' "$errors" || break
        out=
    done
    [ -z "$out" ] || printf '%s\n' "$out"
}

# wait_window TITLE-REGEX [PID]: prints the id of the (process's) window whose title matches, once
# one is shown; fails after 20 seconds. A search that xdotool ends with BadWindow (a window
# destroyed while it looked) is made again.
wait_window() {
    local id deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(timeout $((deadline - SECONDS)) xdotool search --sync --all --onlyvisible \
            ${2:+--pid "$2"} --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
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

# programs: this session's programs (other sessions may run their own).
programs() {
    local pid
    for pid in $(pgrep -x vimbra-uploader -U "$(id -u)" || true); do
        { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
    done
    return 0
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

# show_known_picture BIN_DIR OUT.png WIDTH HEIGHT X Y TITLE: another program's window showing a
# known picture (written to OUT.png) one to one at (X, Y), until the test ends; sets $pic to its
# window, $px $py to its place and $shower to its process.
show_known_picture() {
    local bin=$1 out=$2
    mkfifo "$E2E_HOME/picture.in"
    "$bin/e2e_picture" show "$out" "$3" "$4" "$5" "$6" "$7" <"$E2E_HOME/picture.in" \
        >"$E2E_HOME/picture.log" 2>&1 &
    shower=$!
    E2E_PIDS+=($shower)
    exec 7>"$E2E_HOME/picture.in"
    wait_until grep -qx ready "$E2E_HOME/picture.log" || fail "picture window did not show"
    pic=$(wait_window "^$7\$" "$shower") || fail "no picture window"
    read -r px py < <(xwininfo -id "$pic" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
}
