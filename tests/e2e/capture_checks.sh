# Helpers for the capture tests on scaled desktops and several monitors. Source it after
# xsession.sh and only_capture_png; needs $bin, and $pid and $win of the running program.
# CLICK_SCALE (default 1) is the program's scale, for clicks on its unscaled layout.

captures_now() { find "$captures" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures_now)" -ge "$1" ]; }
newest_capture() {
    find "$captures" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# geometry ID: "X Y WIDTH HEIGHT" of a window, in device pixels.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# expect_parts PICTURE SIZE [COLOUR X Y WIDTH HEIGHT]...: the picture has that size and shows
# each colour over that rectangle.
expect_parts() {
    local shot=$1
    [ "$("$bin/e2e_picture" size "$shot")" = "$2" ] ||
        fail "$shot is $("$bin/e2e_picture" size "$shot"), not $2"
    shift 2
    while (($#)); do
        "$bin/e2e_picture" fill "$E2E_HOME/part.png" "$4" "$5" "$1"
        "$bin/e2e_picture" compare "$shot" "$E2E_HOME/part.png" "$2" "$3" ||
            fail "$shot does not show $1 over $4 x $5 at $2,$3"
        shift 5
    done
}
# click X Y: a click on the main window at a place given in its points (its layout unscaled).
click() {
    local s=${CLICK_SCALE:-1}
    wait_until viewable "$win" || fail "the main window is not on the screen"
    xdotool mousemove --sync --window "$win" "$(awk -v v="$1" -v s="$s" 'BEGIN { printf "%d", v * s }')" \
        "$(awk -v v="$2" -v s="$s" 'BEGIN { printf "%d", v * s }')" click 1
}
# area EXPECTED-GEOMETRY FROM_X FROM_Y TO_X TO_Y COUNT: an area capture whose selection window
# must cover EXPECTED-GEOMETRY ("X Y WIDTH HEIGHT"), dragged between two screen pixels until
# COUNT captures are stored; prints the stored picture.
area() {
    click 74 25 # ButtonCaptureArea
    local crop
    crop=$(wait_window '^Cropped Capture$') ||
        fail "no area selection window"
    [ "$(geometry "$crop")" = "$1" ] ||
        fail "the area selection window covers $(geometry "$crop"), not $1"
    xdotool mousemove --sync "$2" "$3" mousedown 1
    xdotool mousemove --sync $((($2 + $4) / 2)) $((($3 + $5) / 2))
    xdotool mousemove --sync "$4" "$5" mouseup 1
    wait_until captures_reach "$6" || fail "no area capture stored: $(cat "$E2E_HOME/program.log")"
    newest_capture
}
# open_picker EXPECTED-GEOMETRY: opens the window picker, which must cover EXPECTED-GEOMETRY;
# sets $k (the grid's columns) and $titled (the windows with a cell, in cell order, the root
# window last for the desktop's cell).
open_picker() {
    local expected=$1 picker= w _ n=0 wid rest
    for _ in 1 2 3; do # a click just after a capture may come before the window takes it
        click 123 25   # ButtonSelectAeroWindow
        for _ in $(seq 50); do
            for w in $(visible_windows --pid "$pid" --name '^DwmWindows$' 2>/dev/null); do
                [ "$(geometry "$w")" = "$expected" ] && picker=$w && break
            done
            [ -n "$picker" ] && break
            sleep 0.1
        done
        [ -n "$picker" ] && break
    done
    [ -n "$picker" ] || fail "no picker covering $expected: $(xdotool search --onlyvisible --name DwmWindows | xargs -r -n 1 xwininfo -id)"
    titled=()
    while read -r wid rest; do
        [ "$((wid))" = "$((picker))" ] && continue
        n=$((n + 1))
        [ -n "$rest" ] && titled+=("$((wid))")
    done < <("$bin/picker_probe" list)
    titled+=("$(($(xwininfo -root | awk '/Window id/ { print $4 }')))")
    k=1
    while [ $((k * k)) -lt $((n + 1)) ]; do k=$((k + 1)); done
}
# click_cell EXPECTED-GEOMETRY INDEX TITLE COUNT [edge]: clicks the cell of that index (by the
# grid rule over the picker's device pixels: columns of WIDTH / k, the cell 5 pixels in from
# its column's left edge) in its middle, or with edge on its first pixel column, until COUNT
# captures are stored; the stored picture, named after TITLE, is in $shot.
click_cell() {
    local px py pw ph x y i=$2
    read -r px py pw ph <<<"$1"
    if [ "${5:-}" = edge ]; then
        x=$((px + i % k * (pw / k) + 5))
    else
        x=$((px + i % k * (pw / k) + pw / k / 2))
    fi
    y=$((py + i / k * (ph / k) + ph / k / 2))
    xdotool mousemove --sync "$x" "$y" click 1
    wait_until captures_reach "$4" || fail "no capture after the pick at $x,$y: $(cat "$E2E_HOME/program.log")"
    shot=$(newest_capture)
    case "$(basename "$shot")" in *"$3"*) ;; *) fail "the pick at $x,$y stored $shot, not $3" ;; esac
}
# pick EXPECTED-GEOMETRY WINDOW TITLE COUNT: opens the window picker, which must cover
# EXPECTED-GEOMETRY, and clicks the middle of the window's cell until COUNT captures are stored;
# the stored picture, named after TITLE, is in $shot.
pick() {
    local i
    open_picker "$1"
    for i in "${!titled[@]}"; do
        [ "${titled[$i]}" = "$(($2))" ] && click_cell "$1" "$i" "$3" "$4" && return 0
    done
    fail "$3 has no cell: $("$bin/picker_probe" list)"
}
# pick_edge EXPECTED-GEOMETRY COUNT NAME...: as pick, for the first of the solid windows named
# (their titles capitalised) whose cell is in the grid's second column, clicked on the cell's
# first pixel column.
pick_edge() {
    local expected=$1 count=$2 name i
    shift 2
    open_picker "$expected"
    for name in "$@"; do
        for i in "${!titled[@]}"; do
            [ "${titled[$i]}" = "$(($(id "$name")))" ] && [ $((i % k)) = 1 ] &&
                click_cell "$expected" "$i" "${name^}" "$count" edge && return 0
        done
    done
    fail "none of $* has a cell in the second column: $("$bin/picker_probe" list)"
}
