# Helpers for end-to-end tests with solid client windows (solid_window). Source it after
# xsession.sh and start_xsession; SOLID_BIN names the directory of solid_window.

# wm_runs: a window manager runs (its check window still exists).
wm_runs() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '/window id/ { print $NF }')
    [ -n "$check" ] && xwininfo -id "$check" >/dev/null 2>&1
}
# managed ID: the window manager has taken the window into its client list (without a window
# manager: the window is on the screen).
managed() {
    if wm_runs; then
        xprop -root _NET_CLIENT_LIST_STACKING | grep -q "$1"
    else
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
    fi
}

# window NAME COLOUR GEOMETRY [OPTIONS]: a solid window, waited for; its id in $E2E_HOME/NAME.
window() {
    local name=$1
    shift
    "$SOLID_BIN/solid_window" "$@" >"$E2E_HOME/$name" &
    E2E_PIDS+=($!)
    echo $! >"$E2E_HOME/$name.pid"
    wait_until test -s "$E2E_HOME/$name" || fail "$name was not created"
    local id
    id=$(printf '0x%x' "$(cat "$E2E_HOME/$name")")
    wait_until managed "$id" || fail "$name ($id) was not managed: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    echo "$id" >"$E2E_HOME/$name"
}
id() { cat "$E2E_HOME/$1"; }
