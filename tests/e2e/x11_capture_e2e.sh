#!/usr/bin/env bash
# The X11 screen grabber, F11 and clipboard pictures against Xvfb with a window manager.
# Usage: x11_capture_e2e.sh BIN_DIR [GTEST-OPTIONS]
source "$(dirname "$0")/xsession.sh"
bin="$1"
shift
start_xsession
QT_QPA_PLATFORM=xcb "$bin/x11_capture_tests" "$@"
