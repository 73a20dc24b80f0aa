#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need (idempotent).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libcurl4-openssl-dev libjpeg-dev libpng-dev zlib1g-dev libcpp-httplib-dev
    libx11-dev libxcb1-dev libxcomposite-dev libxtst-dev
    libxcb-composite0-dev libxcb-damage0-dev libxcb-render0-dev libxcb-render-util0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-svg-dev desktop-file-utils appstream groff-base
    xvfb xauth openbox xdotool wmctrl xclip x11-utils dbus-x11 fonts-dejavu-core trayer xcompmgr
    x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy qt6-base-private-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
