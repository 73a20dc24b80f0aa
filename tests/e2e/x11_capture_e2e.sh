#!/usr/bin/env bash
# The X11 screen grabber, F11 and clipboard pictures against Xvfb with a window manager; then the
# parking tests again under a compositing manager (xcompmgr), where what the screen shows is
# drawn by the compositor.
# Usage: x11_capture_e2e.sh BIN_DIR [GTEST-OPTIONS]
source "$(dirname "$0")/xsession.sh"
bin="$1"
shift
start_xsession
QT_QPA_PLATFORM=xcb "$bin/x11_capture_tests" "$@"
command -v xcompmgr >/dev/null || fail "xcompmgr is missing (scripts/deps.sh installs it)"
xcompmgr -n >"$E2E_HOME/xcompmgr.log" 2>&1 &
E2E_PIDS+=($!)
# It names the window that holds the screen's compositing-manager selection after itself.
compositing() { xwininfo -root -children | grep -q '"xcompmgr"'; }
wait_until compositing || fail "xcompmgr did not start: $(cat "$E2E_HOME/xcompmgr.log")"
QT_QPA_PLATFORM=xcb "$bin/x11_capture_tests" --gtest_filter='X11Capture.Park*' "$@"
