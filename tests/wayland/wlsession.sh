# shellcheck shell=bash
# Helpers for tests in a headless Wayland desktop: a GNOME Shell, sway or KDE Plasma (KWin)
# session with its own D-Bus, PipeWire and desktop portals, private to the test. Source it, then
# call wl_start.
#
# The session runs as the user running the test, or as uid 65534 when that is root (sway refuses
# root). That user may not reach the build tree, so wl_stage copies programs and helpers into the
# session's folder. Everything the session starts lives in its own process group; whatever else
# runs with the session's runtime folder is found on exit and ended too, also when a test fails
# halfway. Nothing of a session is shared with another one started beside it: each has its own
# folder, runtime folder (Wayland socket, PipeWire, buses) and private buses, and sway runs
# without Xwayland, which would take an X display in /tmp/.X11-unix.
set -euo pipefail

WL_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WL_DIR=      # the session's folder: home, runtime folder, logs, staged programs
WL_KIND=     # gnome, sway or kde
WL_PGID=     # the session's process group
WL_PIDS=()   # further processes of the test, ended first
WL_PATH=/usr/local/bin:/usr/bin:/bin

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

# wl_as_user CMD...: CMD as the session's user, with a clean environment. WL_AS_USER is that
# prefix, for a command that must be started by the test's shell itself (so that $! is its id).
WL_AS_USER=(env -i PATH="$WL_PATH" LANG=C.UTF-8)
[ "$(id -u)" != 0 ] || WL_AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups "${WL_AS_USER[@]}")
wl_as_user() { "${WL_AS_USER[@]}" "$@"; }

# in_session CMD...: CMD inside the session (its display, bus and home).
in_session() {
    wl_as_user bash -c 'source "$0/env.sh" && exec "$@"' "$WL_DIR" "$@"
}

# wl_need KIND: skips the test unless the packages for a KIND session (and the tools the tests
# use in it) are installed.
wl_need() {
    local tools=(dbus-daemon pipewire wireplumber /usr/libexec/xdg-desktop-portal gdbus setpriv
        /usr/bin/python3)
    case "$1" in
    gnome) tools+=(gnome-shell /usr/libexec/xdg-desktop-portal-gnome) ;;
    sway) tools+=(sway swaymsg wtype wl-copy wl-paste /usr/libexec/xdg-desktop-portal-wlr
        /usr/libexec/xdg-desktop-portal-gtk) ;;
    kde) tools+=(kwin_wayland dbus-send) ;;
    esac
    local t
    for t in "${tools[@]}"; do
        command -v "$t" >/dev/null || skip "$t is not installed (scripts/deps.sh installs it)"
    done
    /usr/bin/python3 -c 'import dbus, gi, PIL' 2>/dev/null ||
        skip "python3-dbus, python3-gi or python3-pil is not installed"
    compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
        skip "qt6-wayland is not installed"
    if [ "$1" = kde ]; then
        compgen -G '/usr/lib/*/libexec/xdg-desktop-portal-kde' >/dev/null ||
            skip "xdg-desktop-portal-kde is not installed"
        # The portal's dialogs, even around a screenshot without one, are made of these.
        compgen -G '/usr/lib/*/qt5/qml/org/kde/plasma/workspace/dialogs' >/dev/null ||
            skip "plasma-workspace (the portal's dialogs) is not installed"
        [ -x "${WL_KWIN_INPUT:-}" ] || skip "no kwin_input (built with plasma-wayland-protocols)"
    fi
}

wl_cleanup() {
    local pid
    for pid in "${WL_PIDS[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    if [ -n "$WL_DIR" ]; then
        wl_end_session
        [ -n "${WL_KEEP:-}" ] && echo "session folder kept: $WL_DIR" >&2 || rm -rf "$WL_DIR"
    fi
    wait 2>/dev/null || true
}
trap wl_cleanup EXIT
trap 'exit 143' TERM INT HUP

# wl_session_pids: the processes whose environment names this session's runtime folder.
wl_session_pids() {
    grep -lszxF "XDG_RUNTIME_DIR=$WL_DIR/run" /proc/[0-9]*/environ | cut -d/ -f3
    return 0
}

# wl_end_session: ends every process of the session and returns once they are gone, so that
# the locks and sockets they hold in its runtime folder are free: its process group (the inner
# script, its watcher, the buses, PipeWire, the compositor), then whatever else carries its
# runtime folder in its environment (a program started detached by another, the bus's services,
# the test's helpers).
wl_end_session() {
    local _ left
    [ -z "$WL_PGID" ] || kill -TERM -- "-$WL_PGID" 2>/dev/null || true
    for _ in $(seq 50); do
        left=$(wl_session_pids)
        [ -z "$left" ] && break
        # shellcheck disable=SC2086 # one word per process id
        kill $left 2>/dev/null || true
        sleep 0.1
    done
    # The watcher of session_inner.sh ignores TERM.
    [ -z "$WL_PGID" ] || kill -KILL -- "-$WL_PGID" 2>/dev/null || true
    left=$(wl_session_pids)
    # shellcheck disable=SC2086
    [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
    [ -z "$WL_PGID" ] || wait "$WL_PGID" 2>/dev/null || true
    for _ in $(seq 50); do
        [ -z "$(wl_session_pids)" ] && break
        sleep 0.1
    done
}

# wl_new_dir: a new folder for the session, with the inner script and the helpers it runs.
wl_new_dir() {
    WL_DIR=$(mktemp -d /tmp/vimbra-wl.XXXXXX)
    chmod 755 "$WL_DIR"
    mkdir -p "$WL_DIR/bin" "$WL_DIR/out"
    cp "$WL_TOOLS"/session_inner.sh "$WL_TOOLS"/*.py "$WL_DIR/bin/"
    printf '%s\n' "${WL_SWAY_EXTRA:-}" >"$WL_DIR/sway.extra"
    if [ "$WL_KIND" = kde ]; then
        # KWin trusts programs named by desktop files that the session writes before it starts:
        # the input helper with its fake pointer and keyboard, and with WL_KDE_GRANT=1 the program
        # with KWin's screenshots (staged later at this path).
        cp "$WL_KWIN_INPUT" "$WL_DIR/bin/kwin_input"
        {
            echo "$WL_DIR/bin/kwin_input X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management"
            [ "${WL_KDE_GRANT:-}" != 1 ] ||
                echo "$WL_DIR/bin/vimbra-uploader X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"
            local exe grant
            while read -r exe grant; do
                [ -n "$exe" ] || continue
                [[ $exe = /* ]] || exe=$WL_DIR/$exe
                echo "$exe $grant"
            done <<<"${WL_KDE_TRUST:-}"
        } >"$WL_DIR/kde.trusted"
    fi
    [ "$(id -u)" != 0 ] || chown -R 65534:65534 "$WL_DIR"
}

# wl_start gnome|sway|kde [MONITOR]: starts the session and waits until its compositor answers.
# MONITOR is the size of its one screen (default 1280x720). WL_SWAY_EXTRA, when set, holds more
# lines for sway's configuration. KDE: WL_KWIN_INPUT is the built input helper (kwin_input);
# WL_KDE_GRANT=1 lets the staged program take screenshots through KWin itself (ScreenShot2);
# WL_KDE_TRUST holds more "EXECUTABLE KEY=VALUE" lines of grants (one value each; a relative
# EXECUTABLE is in the session's folder).
wl_start() {
    WL_KIND=$1
    local monitor=${2:-1280x720}
    wl_need "$WL_KIND"
    # A desktop that dies while it starts (seen about once in twenty GNOME starts under load) is
    # started once more, in a new folder, after every process of the first attempt has ended
    # (left running, they hold the locks of its Wayland socket and of PipeWire); its logs are
    # kept in attempt1/. A session that never comes up is not started again.
    local attempt _ first=
    for attempt in 1 2; do
        wl_new_dir
        if [ -n "$first" ]; then
            mkdir "$WL_DIR/attempt1"
            cp "$first"/*.log "$WL_DIR/attempt1/" 2>/dev/null || true
            rm -rf "$first"
        fi
        # setsid makes the inner script the leader of a new process group and session: started
        # by this shell directly, not by a function in a subshell, $! is that group's id.
        "${WL_AS_USER[@]}" setsid bash "$WL_DIR/bin/session_inner.sh" "$WL_KIND" "$WL_DIR" "$monitor" \
            "$$" >>"$WL_DIR/session.log" 2>&1 </dev/null &
        WL_PGID=$!
        # Up to a minute: the portal may have to be started again (session_inner.sh).
        for _ in $(seq 600); do
            [ -s "$WL_DIR/env.sh" ] && return 0
            kill -0 "$WL_PGID" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$WL_PGID" 2>/dev/null && break
        echo "the $WL_KIND session ended while it started (attempt $attempt)" >>"$WL_DIR/session.log"
        [ "$attempt" = 2 ] && break
        wl_end_session
        first=$WL_DIR
    done
    fail "the $WL_KIND session did not come up: $(wl_logs)"
}

# wl_stage DIR NAME...: copies programs from DIR into the session's folder (bin/), where its user
# can run them. They are linked statically against the project's libraries.
wl_stage() {
    local from=$1 name
    shift
    for name in "$@"; do
        [ -x "$from/$name" ] || fail "$from/$name is not built"
        cp "$from/$name" "$WL_DIR/bin/"
    done
    [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$WL_DIR/bin"
    return 0
}

# wait_until [-t SECONDS] CMD...: polls CMD every 0.1 s until it succeeds, for up to SECONDS (30).
wait_until() {
    local deadline=30
    [ "$1" = -t ] && deadline=$2 && shift 2
    local end=$((SECONDS + deadline))
    while :; do
        "$@" && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

# The program's preferences, logs and captures: inside the session's home.
wl_home() { echo "$WL_DIR/home"; }
wl_conf() { echo "$WL_DIR/home/.config/VimbraUploader/VimbraUploader.conf"; }
wl_uplog() { echo "$WL_DIR/home/.local/share/Vimbra Uploader/SendLog.log"; }
wl_captures() { echo "$WL_DIR/home/.local/share/Vimbra Uploader/Captures"; }

# wl_preferences LINE...: "Key=value" lines for the program's [General] group, written before it
# starts (the host emulator adds its own).
wl_preferences() {
    in_session bash -c 'mkdir -p "$(dirname "$0")" && printf "%s\n" "$@" >>"$0"' "$(wl_conf)" \
        '[General]' OptCheckNewVersion_Checked=false "$@"
}

# wl_only_capture_png [KEY=VALUE...]: captures kept, not uploaded, at their own size as lossless
# PNG, so that they can be compared pixel for pixel; more preferences may follow.
wl_only_capture_png() {
    wl_preferences ModeBox_ItemIndex=1 SizeOriginal_Checked=true Size800_Checked=false \
        Size1200_Checked=false Size1600_Checked=false SizeResizeIf_Checked=false QPNG_Checked=true \
        QJpeg100_Checked=false QJpeg85_Checked=false QLower_Checked=false "$@"
}

# pictures ARG...: the picture tool (pictures.py) of the tests.
pictures() { /usr/bin/python3 "$WL_TOOLS/pictures.py" "$@"; }

# wl_show_picture TITLE ARG...: another program's window (wl_picture_window, staged) titled TITLE,
# shown until the test ends, and waited for.
wl_show_picture() {
    local title=$1 fd
    mkfifo "$WL_DIR/out/$title.in"
    in_session "$WL_DIR/bin/wl_picture_window" "$@" <"$WL_DIR/out/$title.in" \
        >"$WL_DIR/out/$title.log" 2>&1 &
    WL_PIDS+=($!)
    # Held open by the test: the window ends when it closes.
    # shellcheck disable=SC2034 # only held, never written
    exec {fd}>"$WL_DIR/out/$title.in"
    wait_until wl_window "$title" >/dev/null || fail "the $title window did not show: $(wl_logs)"
}

# wl_hostemu: the host emulator on loopback, written into the program's preferences; the pictures
# it receives go to $WL_DIR/out/pictures. Needs vimbra-hostemu staged.
wl_hostemu() {
    local log="$WL_DIR/out/hostemu.log"
    in_session bash -c 'mkdir -p "$(dirname "$0")"' "$(wl_conf)"
    in_session "$WL_DIR/bin/vimbra-hostemu" --port 0 --store "$WL_DIR/out/pictures" \
        --write-config "$(wl_conf)" >"$log" 2>&1 &
    WL_PIDS+=("$!")
    wait_until -t 20 grep -qs '^written to' "$log" || fail "host emulator did not start: $(cat "$log")"
}

# wl_program [ARG...]: the program as a native client of the session; its output goes to
# $WL_DIR/out/program.log. Sets WL_PROGRAM to its process id. Its windows have no title bars
# drawn by the toolkit (GNOME draws none for Wayland clients), so that a window's place on the
# desktop is the place of its contents.
WL_PROGRAM=
wl_program() {
    in_session env -u QT_QPA_PLATFORM -u DISPLAY QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
        "${WL_PROGRAMS:-$WL_DIR/bin}/vimbra-uploader" "$@" \
        >>"$WL_DIR/out/program.log" 2>&1 &
    WL_PROGRAM=$!
    WL_PIDS+=("$WL_PROGRAM")
}

# wl_send ARG...: vimbra-send inside the session, its output in $WL_DIR/out/send.log.
wl_send() {
    in_session env -u QT_QPA_PLATFORM -u DISPLAY "${WL_PROGRAMS:-$WL_DIR/bin}/vimbra-send" "$@" \
        >>"$WL_DIR/out/send.log" 2>&1
}

# wl_logs: the session's and the program's logs, for a failure message.
wl_logs() {
    local f
    for f in "$WL_DIR"/out/*.log "$WL_DIR"/*.log "$WL_DIR"/attempt1/*.log; do
        [ -s "$f" ] && printf '== %s\n%s\n' "${f#"$WL_DIR"/}" "$(tail -n 15 "$f")"
    done
    return 0
}

# wl_input_start: a pointer (and on GNOME and KDE a keyboard) for the session, kept until the
# test ends; start it before the programs it is to reach. wl_input COMMAND...: one command of
# input.py (KDE: kwin_input, whose "key" takes an evdev key code: 87 is F11), returns once the
# compositor has taken it.
wl_input_start() {
    mkfifo "$WL_DIR/out/input.in" "$WL_DIR/out/input.out"
    local helper=(/usr/bin/python3 "$WL_DIR/bin/input.py")
    [ "$WL_KIND" = kde ] && helper=("$WL_DIR/bin/kwin_input")
    in_session "${helper[@]}" <"$WL_DIR/out/input.in" \
        >"$WL_DIR/out/input.out" 2>"$WL_DIR/out/input.log" &
    WL_PIDS+=("$!")
    exec {WL_INPUT_TO}>"$WL_DIR/out/input.in" {WL_INPUT_FROM}<"$WL_DIR/out/input.out"
    local answer
    read -r -t 20 -u "$WL_INPUT_FROM" answer && [ "$answer" = ready ] ||
        fail "no input device: $answer $(cat "$WL_DIR/out/input.log")"
}
wl_input() {
    local answer
    echo "$*" >&"$WL_INPUT_TO"
    read -r -t 20 -u "$WL_INPUT_FROM" answer || fail "input '$*' not answered"
    [ "$answer" = "ok $*" ] || fail "input '$*': $answer"
}

# wl_drag X1 Y1 X2 Y2: the left button pressed at one point, moved through the middle and let
# go at the other.
wl_drag() {
    wl_input move "$1" "$2"
    wl_input press
    wl_input move $((($1 + $3) / 2)) $((($2 + $4) / 2))
    wl_input move "$3" "$4"
    wl_input release
}

# wl_windows: one line per shown window, "X Y WIDTH HEIGHT CLIENT APP_ID<TAB>TITLE" (logical
# points; CLIENT wayland or x11), from the compositor.
wl_windows() {
    case "$WL_KIND" in
    gnome | kde) in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" windows ;;
    sway) in_session swaymsg -t get_tree -r | /usr/bin/python3 -c '
import json, sys
def nodes(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(c)
for n in nodes(json.load(sys.stdin)):
    if n.get("type") in ("con", "floating_con") and n.get("pid") and n.get("visible"):
        r, w = n["rect"], n["window_rect"]
        print("%d %d %d %d %s %s\t%s" % (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
              "x11" if n.get("shell") == "xwayland" else "wayland",
              n.get("app_id") or "-", n.get("name") or ""))' ;;
    esac
}

# wl_window TITLE: the line of the shown window with that title (the first one).
wl_window() {
    wl_windows | awk -F '\t' -v t="$1" '$2 == t { print; found = 1; exit } END { exit !found }'
}

# wl_shot OUT.png: a frame of the whole desktop through the Screenshot portal.
wl_shot() {
    in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" shot "$1"
}

# wl_activate TITLE (KDE): makes the window with that title the active one.
wl_activate() {
    in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" activate "$1"
}

# wl_program_window: "X Y" of the program's main window, when it is shown as a native Wayland
# window (on KDE the place of its own surface, inside the frame KWin draws).
wl_program_window() {
    local listing=(wl_windows)
    [ "$WL_KIND" = kde ] && listing=(in_session /usr/bin/python3 "$WL_DIR/bin/desktop.py" windows --client)
    "${listing[@]}" | awk -F '\t' '$1 ~ / wayland vimbra-uploader$/ && $2 != "Cropped Capture" {
        split($1, f, " "); print f[1], f[2]; found = 1; exit } END { exit !found }'
}
wl_program_shown() { wl_program_window >/dev/null; }

# wl_click_program X Y: a click at a place of the program's main window, in its points.
# WL_POINT_PIXELS: the desktop's units per point of the program (2 on a GNOME desktop at scale 2,
# which lays out its desktop in device pixels).
WL_POINT_PIXELS=1
wl_click_program() {
    local wx wy
    read -r wx wy < <(wl_program_window) || fail "the program's window is not shown"
    wl_input move $((wx + $1 * WL_POINT_PIXELS)) $((wy + $2 * WL_POINT_PIXELS))
    wl_input click
}
