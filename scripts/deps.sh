#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need (idempotent).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libcurl4-openssl-dev libjpeg-dev libpng-dev zlib1g-dev libcpp-httplib-dev
    libx11-dev libxcb1-dev libxcomposite-dev libxtst-dev
    libxcb-composite0-dev libxcb-damage0-dev libxcb-render0-dev libxcb-render-util0-dev
    libxcb-randr0-dev libxcb-xinput-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-svg-dev desktop-file-utils appstream groff-base shared-mime-info
    xvfb xauth openbox xdotool wmctrl xclip x11-utils dbus-x11 fonts-dejavu-core trayer xcompmgr
    x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy qt6-base-private-dev
    libpipewire-0.3-dev
    qtkeychain-qt6-dev libsecret-1-0 gnome-keyring libglib2.0-bin dbus-daemon
    openssh-server openssh-client python3-pyftpdlib python3-openssl python3-botocore
    dpkg-dev file lintian xdg-utils
)
# The headless Wayland desktops of the Wayland tests (GNOME Shell, sway and KWin with their portals,
# the Wayland platform plugin, input, clipboard and picture tools; KDE's portal builds its dialogs
# from the Plasma workspace's QML modules and draws them through Qt 5's Wayland plugin, and the
# KWin input helper is built from Plasma's protocol description). Without their recommendations:
# those bring a display manager and a full desktop the tests do not use.
wayland_packages=(
    sway xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk xdg-desktop-portal-gnome
    gnome-shell pipewire wireplumber wl-clipboard wtype grim qt6-wayland
    python3-dbus python3-gi python3-pil
    kwin-wayland xdg-desktop-portal-kde qtwayland5
    plasma-workspace qml-module-org-kde-kirigami2 qml-module-qtquick-controls2
    qml-module-qtquick-layouts qml-module-org-kde-pipewire
    plasma-wayland-protocols libwayland-bin libwayland-dev
)
# missing PACKAGE...: those not installed.
missing() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_wayland < <(missing "${wayland_packages[@]}")
if ((${#missing_packages[@]} + ${#missing_wayland[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    ((${#missing_packages[@]} == 0)) ||
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing_packages[@]}"
    ((${#missing_wayland[@]} == 0)) ||
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
            "${missing_wayland[@]}"
fi
