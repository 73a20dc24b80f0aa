# shellcheck shell=bash
# What the KDE tests share: a KDE session on a 1280x800 screen with the fake pointer and keyboard,
# the host emulator, the program's preferences (captures kept as lossless PNG at their own size),
# the programs staged, and helpers for the captures and KDE's portal dialogs.
# Usage (sourced after wlsession.sh): kde_session BIN_DIR. The test helpers (kwin_input,
# wl_picture_window) come from BIN_DIR too, or from WL_TEST_BIN when set (the program's binaries
# from another build). WL_KDE_GRANT=1, set before, grants the program KWin's screenshots.
# WL_PROGRAMS=/usr/bin runs the installed program and vimbra-send instead of staged copies (the
# installed desktop entries then count, as for a user).

KDE_SCREEN=1280x800

kde_session() {
    local bin=$1 helpers=${WL_TEST_BIN:-$1}
    WL_KWIN_INPUT=${WL_KWIN_INPUT:-$helpers/kwin_input}
    wl_start kde "$KDE_SCREEN"
    wl_stage "$bin" vimbra-hostemu
    [ -n "${WL_PROGRAMS:-}" ] || wl_stage "$bin" vimbra-uploader vimbra-send
    wl_stage "$helpers" wl_picture_window
    wl_input_start
    wl_hostemu
    wl_only_capture_png PopupMenu2_Tag=1
    # The pointer starts in the middle of the screen: out of the way of the windows.
    wl_input move 1279 799
}

captures() { find "$(wl_captures)" -maxdepth 1 -name '*.png' 2>/dev/null | wc -l; }
captures_reach() { [ "$(captures)" -ge "$1" ]; }
newest() {
    find "$(wl_captures)" -maxdepth 1 -name '*.png' -printf '%T@ %p\n' | sort -n | tail -n 1 |
        cut -d' ' -f2-
}
list_captures() { ls "$(wl_captures)" 2>/dev/null | tr '\n' ';'; }

# kde_program: the program started, waited for its window.
kde_program() {
    wl_program
    wait_until wl_program_shown || fail "the program's window did not show: $(wl_windows) $(wl_logs)"
}

# kde_dialog TITLE: "X Y W H" of the shown window with that title (a portal's dialog), waited for.
kde_dialog() {
    wait_until wl_window "$1" >/dev/null || fail "no window '$1': $(wl_windows) $(wl_logs)"
    wl_window "$1" | cut -d' ' -f1-4
}

# kde_click X Y: a click there, the pointer then out of the way (KDE's portal draws it into its
# screenshots).
kde_click() {
    wl_input move "$1" "$2"
    wl_input click
    wl_input move 1279 799
}

# kde_framed SHOT FW FH X Y PICTURE: the stored SHOT is exactly a window with its frame: FWxFH
# (the frame KWin reports), PICTURE (the window's own contents) at X,Y in it. Prints what
# differs, with where the contents were found in the capture when its size is not the frame's.
kde_framed() {
    local shot=$1 fw=$2 fh=$3 x=$4 y=$5 picture=$6 size at
    size=$(pictures size "$shot")
    if [ "$size" != "${fw}x$fh" ]; then
        at=$(pictures find "$shot" "$picture") || at="nowhere"
        echo "the capture is $size, the framed window ${fw}x$fh; the window's contents are at" \
            "$at in it (expected $x $y)"
        return 1
    fi
    pictures part "$shot" "$x" "$y" "$picture" 2>&1
}
