#!/usr/bin/env bash
# The Debian package, from the build folder's install rules to a clean removal: it is built (and
# once more with a lower version), its control fields and file list are checked, lintian finds
# no error and no warning the README leaves unexplained; the lower version is installed with
# apt, the real one over it; the installed program shows its window under a private Xvfb, takes
# a picture from the installed vimbra-send, uploads it to the host emulator and logs its
# address, and the address stays pastable through the installed clipboard keeper; in a headless
# KDE Plasma session its desktop entry grants it KWin's screenshots; then the package is purged
# and none of its files is left. The package is purged however the test ends.
# Needs root and a usable apt (exit 77 otherwise), and a machine without the package installed.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)
readme="$here/../../README.md"
package=vimbra-uploader

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "installing the package needs root"
command -v apt-get >/dev/null && [ -w /var/lib/dpkg ] || skip "apt is not usable here"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
# One package test per machine at a time; two would install and purge under each other.
exec 9>/run/lock/vimbra-uploader-package-test.lock
flock -w 600 9 || skip "another package test holds the lock"
present() { [ -n "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -v 'not-installed')" ]; }
present && skip "$package is installed on this machine already; this test would remove it"

source "$here/../e2e/xsession.sh"
work=$(mktemp -d)
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -q "$@" \
        >>"$work/apt.log" 2>&1 || fail "apt-get $*: $(tail -n 30 "$work/apt.log")"
}
# apt_install DEB: installs DEB with apt as a user would, but only where every package it asks
# for is here already, so nothing is fetched.
apt_install() {
    local plan others
    plan=$(apt-get -s -q install "$1" 2>&1) || fail "apt-get cannot install $1: $plan"
    others=$(sed -nE 's/^Inst ([^ ]+).*/\1/p' <<<"$plan" | grep -vx "$package" || true)
    [ -z "$others" ] || fail "installing the package would fetch $(echo $others) (scripts/deps.sh installs them)"
    apt_get install "$1"
}
# The session's programs end first, then the package goes.
cleanup_package() {
    local pid
    if [ -n "${E2E_HOME:-}" ]; then
        for pid in $(keepers); do kill "$pid" 2>/dev/null || true; done
    fi
    cleanup_xsession || true
    if present; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -q purge "$package" \
            >/dev/null 2>&1 || echo "could not purge $package" >&2
    fi
    rm -rf "$work"
}
trap cleanup_package EXIT

# -- Building: from the build folder as it is, once as it is and once with a lower version.
arch=$(dpkg --print-architecture)
old_version="$version~old1"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/new" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/old" -R "$old_version" \
    >"$work/cpack-old.log" 2>&1 || fail "cpack of the lower version failed: $(cat "$work/cpack-old.log")"
deb="$work/new/${package}_${version}_$arch.deb"
old_deb="$work/old/${package}_${old_version}_$arch.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/new")"
[ -f "$old_deb" ] || fail "no $old_deb: $(ls "$work/old")"

# -- Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$package" ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Architecture)" = "$arch" ] || fail "control: $(dpkg-deb --field "$deb")"
# The package names of a relation field, one a line, without versions.
names() { tr ',|' '\n\n' <<<"$1" | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' | grep . || true; }
depends=$(names "$(field Depends)")
for needed in libcurl4 libqt6widgets6 libpng16-16 libjpeg62-turbo libqt6gui6 qt6-wayland; do
    grep -qx "$needed" <<<"$depends" || fail "Depends lacks $needed: $(field Depends)"
done
recommends=$(names "$(field Recommends)")
for wanted in xdg-desktop-portal wl-clipboard xdg-utils; do
    grep -qx "$wanted" <<<"$recommends" || fail "Recommends lacks $wanted: $(field Recommends)"
done
# Nothing that only the tests and benchmarks use is asked for at run time.
relations=$(names "$(field Depends), $(field Recommends), $(field Suggests)")
test_only=$(grep -E '^(xvfb|xauth|openbox|xdotool|wmctrl|xclip|trayer|xcompmgr|x11-utils|dbus-x11|libgtest|libgmock|googletest|libbenchmark|libcpp-httplib|xserver-xorg)' \
    <<<"$relations" || true)
[ -z "$test_only" ] || fail "the package asks for test-only packages: $test_only"

# -- File list: the programs, the helper, the desktop files, the documents; nothing else.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's#^\./#/#' >"$work/files"
for expected in /usr/bin/vimbra-uploader /usr/bin/vimbra-upload /usr/bin/vimbra-send \
    /usr/libexec/vimbra-uploader/vimbra-clipkeep /usr/share/applications/vimbra-uploader.desktop \
    /usr/share/applications/vimbra-uploader-capture.desktop /usr/share/icons/hicolor/scalable/apps/vimbra-uploader.svg \
    /usr/share/doc/vimbra-uploader/copyright /usr/share/doc/vimbra-uploader/changelog.gz \
    /usr/share/mime/packages/vimbra-uploader-sxcu.xml; do
    grep -qx "$expected" "$work/files" || fail "the package lacks $expected: $(cat "$work/files")"
done
for kind in '/usr/share/metainfo/[^/]+\.metainfo\.xml' '/usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/vimbra-uploader\.png' \
    '/usr/share/man/man1/vimbra-uploader\.1\.gz' '/usr/share/man/man1/vimbra-upload\.1\.gz' \
    '/usr/share/man/man1/vimbra-send\.1\.gz'; do
    grep -Eqx "$kind" "$work/files" || fail "the package has no file like $kind: $(cat "$work/files")"
done
strays=$(grep -Ev '^/usr/(bin/vimbra-(uploader|upload|send)|libexec/vimbra-uploader/vimbra-clipkeep|share/(applications|metainfo|icons/hicolor|man/man1|doc/vimbra-uploader)/.*|share/mime/packages/vimbra-uploader-sxcu\.xml)$' \
    "$work/files" || true)
[ -z "$strays" ] || fail "the package holds files it should not: $strays"
# The desktop entry keeps its actions.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/vimbra-uploader.desktop >"$work/desktop"
grep -q '^Actions=.' "$work/desktop" && grep -q '^\[Desktop Action ' "$work/desktop" ||
    fail "the desktop entry has no actions: $(cat "$work/desktop")"
# Destination descriptions open with the program.
grep -q '^MimeType=.*application/x-sxcu;' "$work/desktop" ||
    fail "the desktop entry does not open .sxcu files: $(cat "$work/desktop")"
# KDE grants KWin's screenshots to the executable a desktop entry names by its own path.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/vimbra-uploader-capture.desktop >"$work/grant"
grep -qx 'Exec=/usr/bin/vimbra-uploader' "$work/grant" &&
    grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$work/grant" ||
    fail "the screen capture entry does not grant the installed program: $(cat "$work/grant")"

# -- lintian: no error, and each warning explained in the README's packaging paragraph.
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
cat "$work/lintian"
for tag in $(sed -nE 's/^W: [^:]+: ([a-z0-9-]+).*/\1/p' "$work/lintian" | sort -u); do
    grep -q -- "$tag" "$readme" || fail "lintian warns of $tag, which the README does not explain"
done

# -- Installing: the lower version, then the real one over it.
apt_install "$old_deb"
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$old_version" ] || fail "the lower version is not installed"
/usr/bin/vimbra-upload --version >/dev/null || fail "the lower version's vimbra-upload does not run"
apt_install "$deb"
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$version" ] ||
    fail "the upgrade left version $(dpkg-query -W -f='${Version}' "$package")"
dpkg-query -L "$package" | sort >"$work/listed"
while read -r f; do
    grep -qx "$f" "$work/listed" || fail "dpkg does not list $f after the upgrade"
    [ -e "$f" ] || fail "$f is missing after the upgrade"
done <"$work/files"

# -- Running the installed programs against the host emulator.
start_xsession
start_hostemu "$build/bin"
conf="$XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf"
cat >>"$conf" <<'INI'
[General]
OptCheckNewVersion_Checked=false
OptCloseApp_Checked=false
OptCopyToClipboard_Checked=true
OptEnableLogging_Checked=true
ContextVimbra_Checked=true
INI
log="$XDG_DATA_HOME/Vimbra Uploader/SendLog.log"
mkdir -p "$E2E_HOME/pics"
tiny_bmp '\x42' >"$E2E_HOME/pics/packaged.bmp"

/usr/bin/vimbra-uploader >"$E2E_HOME/program.log" 2>&1 &
program=$!
E2E_PIDS+=($program)
wait_window 'Uploader' "$program" >/dev/null || fail "no window: $(cat "$E2E_HOME/program.log")"
[ "$(readlink "/proc/$program/exe")" = /usr/bin/vimbra-uploader ] || fail "not the installed program"
/usr/bin/vimbra-send "$E2E_HOME/pics/packaged.bmp" >"$E2E_HOME/send.log" 2>&1 ||
    fail "vimbra-send failed: $(cat "$E2E_HOME/send.log")"
address() { sed -n 's/.*<URL>\(http[^<]*\)<\/URL>.*/\1/p' "$log" 2>/dev/null | head -n 1; }
logged() { [ -n "$(address)" ]; }
wait_until logged || fail "no address logged: $(cat "$log" 2>&1) $(cat "$E2E_HOME/program.log")"
url=$(address)
case "$url" in http://127.0.0.1:*) ;; *) fail "logged address $url is not the emulator's" ;; esac
grep -q 'packaged.bmp' "$log" || fail "the log row does not name the picture: $(cat "$log")"
stored=$(find "$E2E_HOME/pictures" -type f)
[ "$(wc -l <<<"$stored")" = 1 ] && cmp -s "$stored" "$E2E_HOME/pics/packaged.bmp" ||
    fail "the emulator did not receive the picture: $stored"

# Closing the window leaves the address to the installed clipboard keeper.
wmctrl -i -c "$(wait_window 'Uploader' "$program")"
timeout 20 tail --pid="$program" -f /dev/null || fail "the program did not end on close"
installed_keeper() {
    local pid
    for pid in $(keepers); do
        [ "$(readlink "/proc/$pid/exe")" = /usr/libexec/vimbra-uploader/vimbra-clipkeep ] && return 0
    done
    return 1
}
wait_until installed_keeper || fail "the installed clipboard keeper did not start: $(keepers)"
E2E_PIDS+=($(keepers))
[ "$(paste_clipboard)" = "$url" ] || fail "the clipboard holds '$(paste_clipboard)', not $url"

# The file-manager entries the installed program wrote name the installed sender in TryExec,
# which menus check before they offer an entry (the service menus of one file manager look at
# nothing else).
entries=("$XDG_DATA_HOME/applications/vimbra-uploader-upload-vimbra.desktop"
    "$XDG_DATA_HOME/kio/servicemenus/vimbra-uploader-upload-vimbra.desktop")
try_exec() { sed -n 's/^TryExec=//p' "$1"; }
for entry in "${entries[@]}"; do
    [ -f "$entry" ] || fail "the program wrote no $entry: $(ls -R "$XDG_DATA_HOME")"
    [ "$(try_exec "$entry")" = /usr/bin/vimbra-send ] && [ -x /usr/bin/vimbra-send ] ||
        fail "$entry does not name the installed sender in TryExec: $(cat "$entry")"
done

# -- KDE Plasma: the installed program, granted by nothing but the package's own desktop entry,
# takes the active window through KWin, with no dialog (where the KDE session can run here).
rc=0
"$here/../wayland/active_kde.sh" installed "$build/bin" >"$work/kde.log" 2>&1 || rc=$?
case $rc in
0) echo "KDE Plasma: the installed program took the active window through KWin" ;;
77) echo "the KDE check did not run: $(tail -n 1 "$work/kde.log")" ;;
*) fail "on KDE Plasma the installed program was not granted KWin's screenshots: $(tail -n 30 "$work/kde.log")" ;;
esac

# -- Purging: nothing of the package is left.
for pid in $(keepers); do kill "$pid" 2>/dev/null || true; done
apt_get purge "$package"
present && fail "dpkg still knows $package after the purge"
left=$(while read -r f; do [ ! -e "$f" ] || echo "$f"; done <"$work/files")
[ -z "$left" ] || fail "left after the purge: $left"
for folder in /usr/libexec/vimbra-uploader /usr/share/doc/vimbra-uploader; do
    [ ! -e "$folder" ] || fail "$folder is left after the purge"
done
# The user's own entries stay, and menus no longer offer them: what TryExec names is gone.
for entry in "${entries[@]}"; do
    [ -f "$entry" ] || fail "the purge removed $entry of the user's home"
    [ ! -e "$(try_exec "$entry")" ] || fail "$(try_exec "$entry") is still there after the purge"
done
echo "package test: ok"
