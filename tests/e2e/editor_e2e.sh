#!/usr/bin/env bash
# The capture editor in the real program under Xvfb, with "Edit captures before they are handed
# on" ticked and "Only capture" mode with lossless PNG:
# - an area capture over a known picture opens "Edit capture"; a drag with the pixelate tool (X)
#   and Ctrl+Return store the capture with uniform blocks (each its own mean) exactly over the
#   dragged rectangle and the original pixels elsewhere;
# - Escape in the editor stores nothing and leaves no temporary picture;
# - vimbra-send --edit on a file of the user's, an arrow drawn (A) and Ctrl+Return: the edited
#   picture is uploaded to the emulator, and the user's file is as it was.
# Usage: editor_e2e.sh BIN_DIR
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession
start_hostemu "$bin"
only_capture_png PopupMenu2_Tag=1 OptEditCaptures_Checked=true
store="$E2E_HOME/pictures"

# The known picture in a window of another program.
picture="$E2E_HOME/known.png"
show_known_picture "$bin" "$picture" 240 160 400 300 Pattern

"$bin/vimbra-uploader" >"$E2E_HOME/program.log" 2>&1 &
pid=$!
E2E_PIDS+=($pid)
win=$(wait_window 'Uploader' "$pid") || fail "no main window"
xdotool windowmove --sync "$win" 20 20

captures_count() { find "$captures" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
capture_count_is() { [ "$(captures_count)" = "$1" ]; }
temp_pictures() {
    find "$XDG_RUNTIME_DIR" \( -name '*.bmp' -o -name '*.png' -o -name '*.jpg' \) -print 2>/dev/null
}
editor_gone() { ! visible_windows --pid "$pid" --name '^Edit capture$' | grep -q .; }
# area_capture: the area button, then a drag over exactly the known picture; prints the editor's
# window once it shows.
area_capture() {
    xdotool windowactivate --sync "$win"
    xdotool mousemove --sync --window "$win" 74 25 click 1 # ButtonCaptureArea
    wait_window '^Cropped Capture$' >/dev/null || fail "no area selection window"
    xdotool mousemove --sync $((px + 239)) $((py + 159)) mousedown 1
    xdotool mousemove --sync $((px + 120)) $((py + 80))
    xdotool mousemove --sync "$px" "$py" mouseup 1
    wait_window '^Edit capture$' "$pid" || fail "no editor after the area capture"
}
# shown_at PICTURE: where the editor shows the picture one to one (the picture's own window
# left out), once it does.
shown_at() {
    local place _
    for _ in $(seq 100); do
        place=$("$bin/e2e_picture" find "$1" "$px" "$py") && { echo "$place"; return 0; }
        sleep 0.1
    done
    return 1
}
# drag X0 Y0 X1 Y1: the left button held from one screen point to the other.
drag() {
    xdotool mousemove --sync "$1" "$2" mousedown 1
    xdotool mousemove --sync $((($1 + $3) / 2)) $((($2 + $4) / 2))
    xdotool mousemove --sync "$3" "$4" mouseup 1
}

# --- Pixelate over a part of an area capture, Ctrl+Return.
editor=$(area_capture)
read -r ex ey < <(shown_at "$picture") || fail "the editor does not show the capture one to one"
xdotool windowactivate --sync "$editor"
xdotool key x
drag $((ex + 40)) $((ey + 30)) $((ex + 140)) $((ey + 110))
xdotool key ctrl+Return
wait_until capture_count_is 1 || fail "no capture stored after Done: $(ls "$captures" 2>&1)"
wait_until editor_gone || fail "the editor stayed open after Done"
shot=$(find "$captures" -maxdepth 1 -name '*.png' | head -n 1)
"$bin/e2e_picture" edited "$shot" "$picture" 40 30 100 80 pixelated ||
    fail "the stored capture is not pixelated exactly over the dragged rectangle"
[ -z "$(temp_pictures)" ] || fail "temporary pictures left: $(temp_pictures)"

# --- Escape drops the capture.
editor=$(area_capture)
xdotool windowactivate --sync "$editor"
xdotool key Escape
wait_until editor_gone || fail "Escape did not close the editor"
# Nothing follows: the capture count stays, and no temporary picture is left.
xdotool windowactivate --sync "$win"
capture_count_is 1 || fail "Escape stored a capture: $(ls "$captures")"
[ -z "$(temp_pictures)" ] || fail "temporary pictures left after Escape: $(temp_pictures)"
[ "$(find "$store" -type f 2>/dev/null | wc -l)" = 0 ] || fail "a capture was uploaded"

# --- vimbra-send --edit: an arrow on the user's own file, uploaded; the file unchanged.
mine="$E2E_HOME/my pictures/mine.png"
mkdir -p "$(dirname "$mine")"
cp "$picture" "$mine"
cp "$mine" "$E2E_HOME/mine.orig"
"$bin/vimbra-send" --edit "$mine" || fail "vimbra-send --edit failed"
editor=$(wait_window '^Edit capture$' "$pid") || fail "no editor for the handed-over file"
read -r ex ey < <(shown_at "$mine") || fail "the editor does not show the file one to one"
xdotool windowactivate --sync "$editor"
xdotool key a
drag $((ex + 30)) $((ey + 30)) $((ex + 120)) $((ey + 90))
xdotool key ctrl+Return
uploaded() { find "$store" -type f 2>/dev/null | head -n 1 | grep .; }
wait_until uploaded >/dev/null || fail "the edited picture was not uploaded: $(tail -n 5 "$E2E_HOME/program.log")"
# The arrow (shaft, head and smoothing) lies inside 0,0 .. 150,120; the rest is the picture.
"$bin/e2e_picture" edited "$(uploaded)" "$mine" 0 0 150 120 marked ||
    fail "the uploaded picture is not the file with the arrow"
cmp -s "$mine" "$E2E_HOME/mine.orig" || fail "the user's file was changed"
wait_until bash -c "[ -z \"\$(find '$XDG_RUNTIME_DIR' -name 'mine*' -print)\" ]" ||
    fail "the edited copy was left in the temporary folder: $(find "$XDG_RUNTIME_DIR" -name 'mine*')"
echo "PASS"
