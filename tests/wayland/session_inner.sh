#!/usr/bin/env bash
# The inside of a headless test session, run by wlsession.sh as the leader of its own process
# group: a stand-in system bus and a session bus, PipeWire, then the compositor. Once the
# compositor answers it writes DIR/env.sh (what a program inside the session needs) and waits for
# the compositor to end.
# Usage: session_inner.sh gnome|sway|kde DIR MONITOR TEST_PID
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
# A new folder for each start: a runtime folder already there belongs to another start.
mkdir -m 700 "$XDG_RUNTIME_DIR" || exit 1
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
# up CMD...: CMD while the compositor runs; a compositor that has ended ends this start at once.
up() {
    kill -0 "$compositor" 2>/dev/null && {
        "$@"
        return
    }
    wait "$compositor"
    echo "the compositor ended while it started (exit status $?)"
    exit 1
}

# Only the portal backends of this desktop: another desktop's backend, started for an interface
# this one lacks, can keep the portal from answering for its start-up time limit (25 s).
export XDG_DESKTOP_PORTAL_DIR="$dir/portals"
mkdir -p "$XDG_DESKTOP_PORTAL_DIR"
case "$kind" in
sway) backends="wlr gtk" ;;
gnome) backends="gnome-shell gnome gtk" ;;
kde) backends=kde ;;
esac
for backend in $backends; do
    cp "/usr/share/xdg-desktop-portal/portals/$backend.portal" "$XDG_DESKTOP_PORTAL_DIR/" 2>/dev/null
done
export NO_AT_BRIDGE=1 GTK_A11Y=none

# bus_config NAME: a private bus's configuration, DIR/NAME.conf: it listens on RUN/NAME, lets
# its user do anything (dbus-update-activation-environment below too), has the limits of the
# machine's session bus, and starts only the services in DIR/NAME.services, not those of the
# machine (another desktop's services would start inside this one).
bus_config() {
    mkdir -p "$dir/$1.services"
    cat >"$dir/$1.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$XDG_RUNTIME_DIR/$1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir/$1.services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF
}
# bus_service NAME BUS_NAME...: the machine's service files for these bus names, for bus NAME.
bus_service() {
    local bus=$1 name file
    shift
    for name in "$@"; do
        file=$(grep -lxF "Name=$name" /usr/share/dbus-1/services/*.service 2>/dev/null | head -n 1)
        [ -n "$file" ] && cp "$file" "$dir/$bus.services/$name.service"
    done
    return 0
}
# start_bus NAME: the bus, once it listens.
start_bus() {
    dbus-daemon --config-file="$dir/$1.conf" --nofork --nopidfile >"$dir/$1.log" 2>&1 &
    wait_for 10 test -S "$XDG_RUNTIME_DIR/$1"
}

# The system bus: an empty one of the session's own (the shell and the portals ask logind and
# others on it), so that nothing reaches the machine's.
bus_config system_bus
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system_bus"
start_bus system_bus || exit 1
# The session bus starts only what the session needs: the portal, this desktop's backends, the
# permission store (the portal keeps its permissions there; the GNOME tests set the screenshot
# permission in it) and on GNOME dconf (the settings written before the shell starts). The
# document portal (a FUSE file system) fails at once instead of starting, and the accessibility
# bus is not offered: either could hold up the portal's start past the bus's time limit for
# starting a service.
bus_config bus
bus_service bus org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore
for portal in "$XDG_DESKTOP_PORTAL_DIR"/*.portal; do
    bus_service bus "$(sed -n 's/^DBusName=//p' "$portal")"
done
[ "$kind" = gnome ] && bus_service bus ca.desrt.dconf
printf '[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/bin/false\n' \
    >"$dir/bus.services/org.freedesktop.portal.Documents.service"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
start_bus bus || exit 1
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
        echo 'xwayland disable'
        # Extra lines a test needs (windows to float, and the like).
        cat "$dir/sway.extra" 2>/dev/null
    } >"$dir/sway.conf"
    sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    compositor=$!
    wait_for 20 up compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" >/dev/null || exit 1
    WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -n 1)")
    export WAYLAND_DISPLAY
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
    export SWAYSOCK
    wait_for 20 up swaymsg -t get_outputs >/dev/null 2>&1 || exit 1
    ;;
gnome)
    export XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-test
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
    wait_for 30 up shell_up || exit 1
    # The shell opens the overview once it has started: out of it, so windows show as they are.
    on_desktop() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.gnome.Shell.Eval 'const Main = imports.ui.main;
                if (Main.overview.visible && !Main.layoutManager._startingUp) Main.overview.hide();
                !Main.layoutManager._startingUp && !Main.overview.visible' 2>/dev/null |
            grep -q "(true, 'true')"
    }
    wait_for 30 up on_desktop || exit 1
    ;;
kde)
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    export WAYLAND_DISPLAY=wayland-kde
    # KDE's portal saves every screenshot in ~/Pictures and answers without a picture when that
    # folder is missing.
    mkdir -p "$HOME/Pictures"
    # KWin grants its restricted Wayland globals and D-Bus interfaces to the executable (by its
    # canonical path) that a desktop file names; it reads them as it starts, and takes the first
    # file naming an executable (the system's own file for the Python interpreter grants
    # nothing). DIR/kde.trusted holds one "EXE KEY=VALUE" line per grant, one value per file.
    mkdir -p "$XDG_DATA_HOME/applications"
    n=0
    while read -r exe grant; do
        n=$((n + 1))
        printf '%s\n' '[Desktop Entry]' Type=Application "Name=test program $n" \
            "Exec=$(realpath -m "$exe")" NoDisplay=true "$grant" \
            >"$XDG_DATA_HOME/applications/vimbra-test-$n.desktop"
    done <"$dir/kde.trusted"
    # kwin_wayland carries a file capability that is not in the bounding set of a container:
    # exec fails there. A copy carries none. OpenGL on the software renderer: without it
    # (QPainter) KWin has no screenshot effect, and the portal no screenshots.
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    width=${monitor%x*} height=${monitor#*x}
    "$dir/kwin_wayland" --virtual --width "$width" --height "$height" --no-lockscreen \
        --socket "$WAYLAND_DISPLAY" >"$dir/kwin.log" 2>&1 &
    compositor=$!
    kwin_up() {
        dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.freedesktop.DBus.Peer.Ping \
            >/dev/null 2>&1 && test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    }
    wait_for 30 up kwin_up || exit 1
    ;;
*) exit 2 ;;
esac

# The portals' backends are started by the bus: they need the display's name.
# shellcheck disable=SC2046 # one word per name
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP ${SWAYSOCK:+SWAYSOCK} \
    $([ "$kind" = kde ] && echo XDG_SESSION_DESKTOP KDE_FULL_SESSION KDE_SESSION_VERSION \
        XDG_DESKTOP_PORTAL_DIR DBUS_SYSTEM_BUS_ADDRESS NO_AT_BRIDGE)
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
env | grep -E '^(HOME|XDG_[A-Z_]*|WAYLAND_DISPLAY|SWAYSOCK|DBUS_[A-Z_]*|KDE_[A-Z_]*)=' |
    sed "s/'/'\\\\''/g; s/=\(.*\)/='\1'/; s/^/export /" >"$dir/env.sh.new"
mv "$dir/env.sh.new" "$dir/env.sh"
echo "$kind session up after $SECONDS s"
wait "$compositor"
