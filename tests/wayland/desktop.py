#!/usr/bin/python3
"""What a test asks of the desktop inside a headless session, over its session bus.

  desktop.py shot OUT.png         a frame of the whole desktop through the Screenshot portal
                                  (non-interactive); the portal's own file is removed
  desktop.py allow-screenshots    GNOME: the permission store says yes to screenshots for
                                  programs outside a sandbox, so no dialog asks
  desktop.py scale FACTOR          GNOME: the monitor at that scale (for this session)
  desktop.py windows [--client]   GNOME, KDE: one line per shown window: "X Y WIDTH HEIGHT CLIENT
                                  APP_ID<TAB>TITLE", its frame in logical points (KDE: the
                                  window's own surface instead with --client), CLIENT wayland
                                  or x11
  desktop.py active               KDE: the line of the active window
  desktop.py activate TITLE       KDE: makes the window with that title (or application id) the
                                  active one, minimised or not
  desktop.py close TITLE          KDE: closes the window with that title (or application id), as
                                  its close button does, minimised or not
  desktop.py wait-window TITLE [SECONDS]
                                  GNOME: waits until a window with that title is shown, prints
                                  its line; exit status 1 when none comes in time
"""
import json
import os
import sys
import time
from urllib.parse import unquote, urlparse

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def portal_request(call, timeout):
    """Calls call(token) on a portal and waits for the Response of its request."""
    token = "vimbra%d_%d" % (os.getpid(), int(time.monotonic() * 1000))
    sender = bus.get_unique_name()[1:].replace(".", "_")
    path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
    result = {}
    loop = GLib.MainLoop()

    def on_response(code, results):
        result["code"] = int(code)
        result["results"] = results
        loop.quit()

    # Subscribed before the call: the answer may come before the call returns.
    match = bus.add_signal_receiver(on_response, "Response", "org.freedesktop.portal.Request",
                                    None, path)
    call(token)
    GLib.timeout_add(int(timeout * 1000), loop.quit)
    loop.run()
    match.remove()
    if "code" not in result:
        sys.exit("no answer from the portal in %g s" % timeout)
    return result["code"], result["results"]


def shot(out, timeout=30):
    portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
    screenshot = dbus.Interface(portal, "org.freedesktop.portal.Screenshot")
    options = {"modal": dbus.Boolean(False), "interactive": dbus.Boolean(False)}

    def call(token):
        options["handle_token"] = token
        screenshot.Screenshot("", dbus.Dictionary(options, signature="sv"), timeout=timeout)

    code, results = portal_request(call, timeout)
    if code != 0:
        sys.exit("the screenshot portal answered %d" % code)
    uri = urlparse(str(results["uri"]))
    path = unquote(uri.path)
    with open(path, "rb") as source, open(out, "wb") as target:
        target.write(source.read())
    os.remove(path)


def allow_screenshots():
    store = dbus.Interface(bus.get_object("org.freedesktop.impl.portal.PermissionStore",
                                          "/org/freedesktop/impl/portal/PermissionStore"),
                           "org.freedesktop.impl.portal.PermissionStore")
    store.SetPermission("screenshot", True, "screenshot", "", ["yes"])


def scale(factor):
    config = dbus.Interface(bus.get_object("org.gnome.Mutter.DisplayConfig",
                                           "/org/gnome/Mutter/DisplayConfig"),
                            "org.gnome.Mutter.DisplayConfig")
    serial, monitors, _, _ = config.GetCurrentState()
    (connector, _, _, _), modes, _ = monitors[0]
    mode = next(m for m in modes if m[6].get("is-current"))
    if not any(abs(s - factor) < 1e-6 for s in mode[5]):
        sys.exit("mode %s offers the scales %s" % (mode[0], list(map(float, mode[5]))))
    logical = [(0, 0, dbus.Double(factor), dbus.UInt32(0), True,
                [(connector, mode[0], dbus.Dictionary({}, signature="sv"))])]
    config.ApplyMonitorsConfig(serial, dbus.UInt32(1), logical, dbus.Dictionary({}, signature="sv"))


WINDOWS_JS = """
global.get_window_actors().map(a => a.meta_window).filter(w => w.showing_on_its_workspace())
    .map(w => { const r = w.get_frame_rect();
                return [r.x, r.y, r.width, r.height,
                        w.get_client_type() == imports.gi.Meta.WindowClientType.WAYLAND ? 'wayland' : 'x11',
                        w.get_wm_class() || '-', w.get_title() || '']; })
"""


def windows():
    """The shown windows, through the shell's Eval (the session runs the shell in unsafe mode)."""
    shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"), "org.gnome.Shell")
    ok, answer = shell.Eval(WINDOWS_JS)
    if not ok:
        sys.exit("the shell refused Eval: %s" % answer)
    return ["%d %d %d %d %s %s\t%s" % tuple(w) for w in json.loads(str(answer))]


KWIN_WINDOWS_JS = """
const want = %s, action = %s;
const list = workspace.clientList();
for (let i = 0; i < list.length; i++) {
    if (want === "" || (list[i].caption !== want && String(list[i].resourceClass) !== want))
        continue;
    if (action === "close")
        list[i].closeWindow();
    else
        workspace.activeClient = list[i];
}
const out = [];
for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (c.minimized || c.deleted)
        continue;
    // The frame with the borders KWin draws, and the surface inside it.
    const f = c.frameGeometry, s = c.bufferGeometry;
    out.push([f.x, f.y, f.width, f.height, s.x, s.y, s.width, s.height,
              c.x11Client === true ? "x11" : "wayland", String(c.resourceClass) || "-",
              String(c.caption), c === workspace.activeClient]);
}
callDBus(%s, "/windows", "org.vimbra.Test", "Report", JSON.stringify(out));
"""


def kwin_windows(title="", action="activate"):
    """KWin's windows, not minimised, in its stacking order from the bottom, through a KWin
    script that calls back over the bus; before that the window captioned title is made active
    (action "activate") or closed ("close"). Each is (frame, own surface, client, app id, title,
    active)."""
    import dbus.service
    name = "org.vimbra.Test.Windows%d" % os.getpid()
    owned = dbus.service.BusName(name, bus)
    loop = GLib.MainLoop()
    got = []

    class Sink(dbus.service.Object):
        @dbus.service.method("org.vimbra.Test", in_signature="s", out_signature="")
        def Report(self, text):
            got.append(str(text))
            loop.quit()

    sink = Sink(bus, "/windows")
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "windows%d.js" % os.getpid())
    with open(path, "w") as script:
        script.write(KWIN_WINDOWS_JS % (json.dumps(title), json.dumps(action), json.dumps(name)))
    scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"), "org.kde.kwin.Scripting")
    plugin = "vimbrawindows%d" % os.getpid()
    try:
        scripting.loadScript(path, plugin, signature="ss")
        # KWin 5.27 runs the scripts loaded and not yet running.
        scripting.start()
        GLib.timeout_add(10000, loop.quit)
        loop.run()
    finally:
        scripting.unloadScript(plugin)
        os.unlink(path)
        sink.remove_from_connection()
        del owned
    if not got:
        sys.exit("no answer from KWin's script")
    return [(w[0:4], w[4:8], w[8], w[9], w[10], w[11]) for w in json.loads(got[0])]


def kde_line(window, client=False):
    frame, own, kind, app, title, _ = window
    return "%d %d %d %d %s %s\t%s" % (*(own if client else frame), kind, app, title)


def wait_window(title, seconds=20):
    end = time.monotonic() + seconds
    while True:
        for line in windows():
            if line.split("\t", 1)[1] == title:
                print(line)
                return
        if time.monotonic() > end:
            sys.exit("no window titled %r; shown: %s" % (title, windows()))
        time.sleep(0.05)


def main(args):
    if args[:1] == ["shot"] and len(args) == 2:
        shot(args[1])
    elif args == ["allow-screenshots"]:
        allow_screenshots()
    elif args[:1] == ["scale"] and len(args) == 2:
        scale(float(args[1]))
    elif args[:1] == ["windows"] and args[1:] in ([], ["--client"]):
        if os.environ.get("XDG_CURRENT_DESKTOP") == "KDE":
            print("\n".join(kde_line(w, len(args) == 2) for w in kwin_windows()))
        else:
            print("\n".join(windows()))
    elif args == ["active"]:
        active = [w for w in kwin_windows() if w[5]]
        if not active:
            sys.exit("no window is active")
        print(kde_line(active[0]))
    elif args[:1] == ["activate"] and len(args) == 2:
        if not any(w[5] and args[1] in (w[3], w[4]) for w in kwin_windows(args[1])):
            sys.exit("no window titled %r became active" % args[1])
    elif args[:1] == ["close"] and len(args) == 2:
        kwin_windows(args[1], "close")
    elif args[:1] == ["wait-window"] and len(args) in (2, 3):
        wait_window(args[1], float(args[2]) if len(args) == 3 else 20)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
