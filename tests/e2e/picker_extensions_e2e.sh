#!/usr/bin/env bash
# The window picker is offered only where the X server draws its live pictures: an Xvfb without
# one of Composite, DAMAGE and RENDER offers no picker; the X11 capture test's run under the full
# server checks the other side.
# Usage: picker_extensions_e2e.sh BIN_DIR EXTENSION
source "$(dirname "$0")/xsession.sh"
bin="$1"
start_xsession --no-window-manager --without "$2"
xdpyinfo -queryExtensions | grep -w "$2" >/dev/null && fail "the server still has $2"
E2E_SERVER_LACKS="$2" QT_QPA_PLATFORM=xcb "$bin/x11_capture_tests" \
    --gtest_filter='X11Capture.PickerIsOfferedOnlyWithCompositeDamageAndRender'
