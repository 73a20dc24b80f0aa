#!/usr/bin/python3
"""Whole-screen captures on KDE Plasma, timed: KWin's own ScreenShot2 (CaptureWorkspace, the
pixels through a pipe, the pointer left out) against the Screenshot portal (non-interactive, a PNG
file the portal's backend writes). Each round runs from the call until every byte of the picture
is in hand (the pipe read to its end, or the file read). The caller's executable must be granted
org.kde.KWin.ScreenShot2 by a desktop file.

  kde_shots.py ROUNDS      prints one line per round and "median kwin MS portal MS ratio R"
"""
import os
import statistics
import sys
import time
from urllib.parse import unquote, urlparse

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def kwin_shot():
    screenshot = bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
    read_end, write_end = os.pipe()
    try:
        answer = screenshot.CaptureWorkspace(
            dbus.Dictionary({"include-cursor": False}, signature="sv"), dbus.types.UnixFd(write_end),
            dbus_interface="org.kde.KWin.ScreenShot2", signature="a{sv}h")
        os.close(write_end)
        write_end = -1
        size = 0
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                break
            size += len(chunk)
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)
    expected = int(answer["stride"]) * int(answer["height"])
    if size != expected:
        sys.exit("ScreenShot2 gave %d bytes, expected %d" % (size, expected))


def portal_shot(timeout=30):
    """The portal's round; returns its time in ms. The wait for the next second that follows
    (the backend names its files by the second) is not counted."""
    portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
    token = "bench%d_%d" % (os.getpid(), time.monotonic_ns())
    sender = bus.get_unique_name()[1:].replace(".", "_")
    path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
    result = {}
    loop = GLib.MainLoop()

    def on_response(code, results):
        result.update(code=int(code), results=results)
        loop.quit()

    start = time.monotonic()
    match = bus.add_signal_receiver(on_response, "Response", "org.freedesktop.portal.Request", None, path)
    portal.Screenshot("", dbus.Dictionary({"handle_token": token, "interactive": False}, signature="sv"),
                      dbus_interface="org.freedesktop.portal.Screenshot")
    GLib.timeout_add(timeout * 1000, loop.quit)
    loop.run()
    match.remove()
    if result.get("code") != 0:
        sys.exit("the portal answered %s" % result.get("code", "nothing"))
    file = unquote(urlparse(str(result["results"]["uri"])).path)
    with open(file, "rb") as picture:
        picture.read()
    elapsed = (time.monotonic() - start) * 1000
    os.remove(file)
    time.sleep(1.05 - time.time() % 1)
    return elapsed


def kwin_timed():
    start = time.monotonic()
    kwin_shot()
    return (time.monotonic() - start) * 1000


def main(rounds):
    kwin_shot()  # both paths warmed up once
    portal_shot()
    kwin, portal = [], []
    for round_ in range(1, rounds + 1):
        kwin.append(kwin_timed())
        portal.append(portal_shot())
        print("round %d: kwin %.1f ms, portal %.1f ms" % (round_, kwin[-1], portal[-1]), flush=True)
    k, p = statistics.median(kwin), statistics.median(portal)
    print("median kwin %.1f ms portal %.1f ms ratio %.2f" % (k, p, p / k))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(int(sys.argv[1]))
