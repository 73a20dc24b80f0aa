# Helpers for the question the program asks at start about the pictures its last run did not
# upload. Source it after xsession.sh.

# left_files_box PID: prints the id of the program's question box (a dialog window of the
# program), waiting up to 30 seconds for it.
left_files_box() {
    local w _
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$1" --name '.' 2>/dev/null); do
            xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
                echo "$w" && return 0
        done
        sleep 0.1
    done
    return 1
}

# answer_upload BOX: presses the box's default button, "Upload", and waits until it is gone.
answer_upload() {
    local _
    xdotool windowactivate --sync "$1" key Return
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}

# journal_entries FILE: how many pictures the journal FILE still names.
journal_entries() {
    /usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["pending"]))' "$1"
}
