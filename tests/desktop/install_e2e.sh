#!/usr/bin/env bash
# cmake --install into a temporary prefix lays out the programs, the helper, the desktop entries,
# the metainfo, the icons and the manuals; the desktop entry and the metainfo pass their
# validators; the installed vimbra-send starts the installed program, which on closing writes
# the file manager's entries pointing at the installed vimbra-send.
# Usage: install_e2e.sh BUILD_DIR
source "$(dirname "$0")/../e2e/xsession.sh"
build="$1"
start_xsession
start_hostemu "$build/bin"
prefix="$E2E_HOME/prefix with blank"
cmake --install "$build" --prefix "$prefix" >"$E2E_HOME/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_HOME/install.log")"

metainfo=share/metainfo/example.makerworks.VimbraUploader.metainfo.xml
expected=(bin/vimbra-uploader bin/vimbra-upload bin/vimbra-send
    libexec/vimbra-uploader/vimbra-clipkeep
    share/applications/vimbra-uploader.desktop share/applications/vimbra-uploader-capture.desktop
    "$metainfo"
    share/icons/hicolor/scalable/apps/vimbra-uploader.svg
    share/man/man1/vimbra-uploader.1 share/man/man1/vimbra-upload.1 share/man/man1/vimbra-send.1
    share/doc/vimbra-uploader/copyright share/doc/vimbra-uploader/changelog.gz
    share/mime/packages/vimbra-uploader-sxcu.xml)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/vimbra-uploader.png")
done
for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/vimbra-uploader bin/vimbra-upload bin/vimbra-send libexec/vimbra-uploader/vimbra-clipkeep; do
    [ -x "$prefix/$f" ] || fail "not executable: $f"
done
# Nothing else: no emulator, benchmark or build tool.
installed=$(cd "$prefix" && find . -type f | sed 's#^\./##' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "installed files differ: $(diff <(echo "$wanted") <(echo "$installed"))"

# Each PNG is the size its folder says (width and height from the IHDR chunk).
for size in "${sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/vimbra-uploader.png"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$w $h" = "$size $size" ] || fail "$png is ${w}x${h}"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vimbra-uploader.svg" || fail "the SVG icon is no SVG"

desktop-file-validate "$prefix/share/applications/vimbra-uploader.desktop" || fail "desktop entry invalid"
# The entry that grants KWin's screenshots names the installed program by its own path, quoted as
# desktop entries quote an argument with a blank (KDE splits Exec as a shell would).
grant="$prefix/share/applications/vimbra-uploader-capture.desktop"
desktop-file-validate "$grant" || fail "the screen capture entry is invalid"
grep -qxF "Exec=\"$prefix/bin/vimbra-uploader\"" "$grant" ||
    fail "the screen capture entry does not name the installed program: $(grep '^Exec=' "$grant")"
appstreamcli validate --no-net "$prefix/$metainfo" || fail "metainfo invalid"
# Destination descriptions: the desktop's MIME database, built from the installed type, knows
# *.sxcu as a kind of JSON, and the desktop entry opens it.
mime="$E2E_HOME/mime"
mkdir -p "$mime/packages"
cp "$prefix/share/mime/packages/vimbra-uploader-sxcu.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database refused the type"
grep -qx '50:application/x-sxcu:\*.sxcu' "$mime/globs2" || fail "no *.sxcu glob: $(cat "$mime/globs2")"
grep -qx 'application/x-sxcu application/json' "$mime/subclasses" ||
    fail "not a kind of JSON: $(cat "$mime/subclasses")"
grep -q '^MimeType=.*application/x-sxcu;' "$prefix/share/applications/vimbra-uploader.desktop" ||
    fail "the desktop entry does not open .sxcu files"
for page in vimbra-uploader vimbra-upload vimbra-send; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$prefix/share/man/man1/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "manual $page: $warnings"
done

# The installed sender, as the desktop entry runs it (on PATH), starts the installed program.
export PATH="$prefix/bin:$PATH"
(cd "$E2E_HOME" && vimbra-send) >"$E2E_HOME/send.log" 2>&1 || fail "vimbra-send failed: $(cat "$E2E_HOME/send.log")"
ours() { pgrep -x vimbra-uploader -U "$(id -u)" | while read -r pid; do
    { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
done; }
started() { [ -n "$(ours)" ]; }
wait_until started || fail "vimbra-send did not start the program"
mapfile -t programs < <(ours)
program=${programs[0]}
E2E_PIDS+=($program)
[ "$(readlink "/proc/$program/exe")" = "$prefix/bin/vimbra-uploader" ] ||
    fail "started $(readlink "/proc/$program/exe"), not the installed program"
win=$(wait_window 'Uploader' "$program") || fail "no main window"

# Closing saves the preferences; with both context-menu boxes ticked (their default), the
# file manager's entries run the installed sender.
wmctrl -i -c "$win"
timeout 20 tail --pid="$program" -f /dev/null || fail "program did not end on close"
entry="$XDG_DATA_HOME/applications/vimbra-uploader-upload-korvel.desktop"
grep -qF "Exec=\"$prefix/bin/vimbra-send\" -- %F korvel" "$entry" ||
    fail "no entry for the installed sender: $(cat "$entry" 2>&1)"
echo "install e2e: ok"
