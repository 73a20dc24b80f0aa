#!/usr/bin/env bash
# The inside of a headless test session, run by wlsession.sh as the leader of its own process
# group: a session bus, PipeWire, then the compositor. Once the compositor answers it writes
# DIR/env.sh (what a program inside the session needs) and waits for the compositor to end.
# Usage: session_inner.sh gnome|sway DIR MONITOR TEST_PID
# The session ends by itself when the test's process is gone (killed without its clean-up).
set -u
kind=$1 dir=$2 monitor=$3 test_pid=$4
(
    trap '' TERM # it is in the process group it ends
    while [ -d "/proc/$test_pid" ]; do sleep 1; done
    kill -TERM -- -$$
    # and what the test started inside the session outside this process group
    for _ in 1 2 3; do
        grep -lszxF "XDG_RUNTIME_DIR=$dir/run" /proc/[0-9]*/environ | cut -d/ -f3 | xargs -r kill
        sleep 1
    done
    rm -rf "$dir"
) </dev/null >/dev/null 2>&1 &
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_SESSION_TYPE=wayland
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$HOME" || exit 1

# wait_for SECONDS CMD...: polls CMD until it succeeds.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}

# Only the portal backends of this desktop: another desktop's backend, started for an interface
# this one lacks, can keep the portal from answering for its start-up time limit (25 s).
export XDG_DESKTOP_PORTAL_DIR="$dir/portals"
mkdir -p "$XDG_DESKTOP_PORTAL_DIR"
case "$kind" in
sway) backends="wlr gtk" ;;
gnome) backends="gnome-shell gnome gtk" ;;
esac
for backend in $backends; do
    cp "/usr/share/xdg-desktop-portal/portals/$backend.portal" "$XDG_DESKTOP_PORTAL_DIR/" 2>/dev/null
done
# Neither the document portal (a FUSE file system) nor the accessibility bus: either can hold up
# the portal's start past the bus's time limit for starting a service.
mkdir -p "$XDG_DATA_HOME/dbus-1/services"
printf '[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/bin/false\n' \
    >"$XDG_DATA_HOME/dbus-1/services/org.freedesktop.portal.Documents.service"
export NO_AT_BRIDGE=1 GTK_A11Y=none
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
wait_for 10 test -S "$XDG_RUNTIME_DIR/bus" || exit 1
pipewire >"$dir/pipewire.log" 2>&1 &
# The portal's backends connect to PipeWire as they start.
wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || exit 1
wireplumber >"$dir/wireplumber.log" 2>&1 &

case "$kind" in
sway)
    export XDG_CURRENT_DESKTOP=sway WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
    {
        echo "output HEADLESS-1 resolution $monitor position 0 0"
        echo 'output * bg #3366cc solid_color'
        echo 'default_border none'
        echo 'default_floating_border none'
        echo 'seat seat0 hide_cursor 0'
        # Extra lines a test needs (windows to float, and the like).
        cat "$dir/sway.extra" 2>/dev/null
    } >"$dir/sway.conf"
    sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    compositor=$!
    wait_for 20 compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" >/dev/null || exit 1
    WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -n 1)")
    export WAYLAND_DISPLAY
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
    export SWAYSOCK
    wait_for 20 swaymsg -t get_outputs >/dev/null 2>&1 || exit 1
    ;;
gnome)
    export XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-test
    # gnome-shell opens the system bus too (logind and others): a private, empty one.
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"
    dbus-daemon --session --address="$DBUS_SYSTEM_BUS_ADDRESS" --nofork --nopidfile >"$dir/sysbus.log" 2>&1 &
    wait_for 10 test -S "$XDG_RUNTIME_DIR/system_bus" || exit 1
    # No animations: windows are where they end up at once. No notification banners over the
    # windows (the shell tells about the screen lock it cannot have here).
    gsettings set org.gnome.desktop.interface enable-animations false 2>/dev/null
    gsettings set org.gnome.desktop.notifications show-banners false 2>/dev/null
    gnome-shell --wayland --headless --no-x11 --unsafe-mode --wayland-display="$WAYLAND_DISPLAY" \
        --virtual-monitor "$monitor" >"$dir/shell.log" 2>&1 &
    compositor=$!
    shell_up() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion >/dev/null 2>&1
    }
    wait_for 30 shell_up || exit 1
    # The shell opens the overview once it has started: out of it, so windows show as they are.
    on_desktop() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.gnome.Shell.Eval 'const Main = imports.ui.main;
                if (Main.overview.visible && !Main.layoutManager._startingUp) Main.overview.hide();
                !Main.layoutManager._startingUp && !Main.overview.visible' 2>/dev/null |
            grep -q "(true, 'true')"
    }
    wait_for 30 on_desktop || exit 1
    ;;
*) exit 2 ;;
esac

# The portals' backends are started by the bus: they need the display's name.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP ${SWAYSOCK:+SWAYSOCK}
# The portal started before the test begins. Now and then a backend that has taken its bus name
# never answers the portal's first question (seen with -wlr), and the portal then waits out the
# bus's 25 s: such a start is ended (this session's portal processes, by id) and tried again.
portal_answers() {
    gdbus call --session --timeout 5 --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop \
        --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.Screenshot version \
        >/dev/null 2>&1
}
for attempt in 1 2 3 4; do
    portal_answers && break
    [ "$attempt" = 4 ] && exit 1
    echo "the portal did not answer; starting it again"
    for pid in $(grep -lszxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" /proc/[0-9]*/environ | cut -d/ -f3); do
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in xdg-desktop-por*) kill "$pid" ;; esac
    done
done
env | grep -E '^(HOME|XDG_[A-Z_]*|WAYLAND_DISPLAY|SWAYSOCK|DBUS_[A-Z_]*)=' |
    sed "s/'/'\\\\''/g; s/=\(.*\)/='\1'/; s/^/export /" >"$dir/env.sh.new"
mv "$dir/env.sh.new" "$dir/env.sh"
echo "$kind session up after $SECONDS s"
wait "$compositor"
