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

# wait_wm_manages: under load openbox can miss a window mapped while it is still starting up;
# waits until a throw-away window is managed (trying again with a fresh one).
wait_wm_manages() {
    local warm _
    for _ in 1 2 3 4 5; do
        "$SOLID_BIN/solid_window" 000000 10x10+0+0 --title warm-up >"$E2E_HOME/warm-up" &
        warm=$!
        for _ in $(seq 50); do
            if [ -s "$E2E_HOME/warm-up" ] && managed "$(printf '0x%x' "$(cat "$E2E_HOME/warm-up")")"; then
                kill "$warm"
                wait "$warm" 2>/dev/null || true
                return 0
            fi
            sleep 0.1
        done
        kill "$warm"
        wait "$warm" 2>/dev/null || true
    done
    fail "openbox manages no windows"
}
