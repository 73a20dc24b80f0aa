#!/usr/bin/python3
"""The desktop's parts on a private session bus, for the hostile-portal test.

desktop_bus.py portal MODE LOG PICTURE
    A desktop portal's Screenshot interface (org.freedesktop.portal.Desktop) that answers each
    Screenshot call with its request object and then, by MODE:
      die         leaves the bus at once (the request is never answered);
      wrong-form  sends Response on the request object with one string instead of (ua{sv});
      silent      never answers;
      answer      answers as a portal does: a fresh copy of PICTURE, by its file:// URI.
    LOG gets "ready" once the name is owned, "screenshot PATH interactive=0|1" for each call
    (PATH: the request object that the caller's name and its handle_token make) and
    "close PATH" for each Close called on a request object.
desktop_bus.py a11y-bus
    The accessibility bus's launcher (org.a11y.Bus), saying that accessibility is on and that its
    bus is this session bus, so that the toolkit of a program started afterwards puts its
    accessible objects here. Prints "ready" once the name is owned.
desktop_bus.py alerts PID
    Prints the names of everything inside the alerts (message boxes) that the program with
    process id PID shows through this bus: their texts and buttons, one a line.
"""
import os
import shutil
import sys
import tempfile

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

REQUEST = "org.freedesktop.portal.Request"
ACCESSIBLE = "org.a11y.atspi.Accessible"
ROLE_ALERT = 2  # AtspiRole


def note(log_path, line):
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(line + "\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, log_path):
        super().__init__(bus, path)
        self.path = path
        self.log_path = log_path

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        note(self.log_path, "close " + self.path)


class Portal(dbus.service.Object):
    def __init__(self, bus, loop, mode, log_path, picture):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus, self.loop, self.mode = bus, loop, mode
        self.log_path, self.picture = log_path, picture
        self.requests = []

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender):
        caller = sender.lstrip(":").replace(".", "_")
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (caller, options["handle_token"])
        self.requests.append(Request(self.bus, path, self.log_path))
        note(self.log_path, "screenshot %s interactive=%d"
             % (path, bool(options.get("interactive", False))))
        # What follows the reply to the call, once it has gone out.
        GLib.idle_add(self.after_reply, path)
        return dbus.ObjectPath(path)

    def after_reply(self, path):
        if self.mode == "die":
            self.bus.flush()
            self.loop.quit()
        elif self.mode == "wrong-form":
            self.respond(path, "s", ["no picture today"])
        elif self.mode == "answer":
            fd, copy = tempfile.mkstemp(suffix=".png", dir=os.path.dirname(self.picture))
            with open(fd, "wb") as out, open(self.picture, "rb") as source:
                shutil.copyfileobj(source, out)
            self.respond(path, "ua{sv}", [dbus.UInt32(0), {"uri": "file://" + copy}])
        return False

    def respond(self, path, signature, values):
        message = dbus.lowlevel.SignalMessage(path, REQUEST, "Response")
        message.append(*values, signature=signature)
        self.bus.send_message(message)


class AccessibilityBus(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/a11y/bus")

    @dbus.service.method("org.a11y.Bus", in_signature="", out_signature="s")
    def GetAddress(self):
        return os.environ["DBUS_SESSION_BUS_ADDRESS"]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return dbus.Boolean(name == "IsEnabled")


def serve(make, name):
    """The object that make(bus, loop) gives, exported under the bus name; returns the loop."""
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    # Both are kept for as long as the process runs: a BusName lets its name go when collected.
    serve.kept = (make(bus, loop), dbus.service.BusName(name, bus, do_not_queue=True))
    return loop


def alerts(pid):
    bus = dbus.SessionBus()
    daemon = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                            "org.freedesktop.DBus")

    def accessible(owner, path):
        return dbus.Interface(bus.get_object(owner, path, introspect=False), ACCESSIBLE)

    def name_of(owner, path):
        properties = dbus.Interface(bus.get_object(owner, path, introspect=False),
                                    dbus.PROPERTIES_IFACE)
        return str(properties.Get(ACCESSIBLE, "Name", timeout=5))

    def names_inside(owner, path):
        for child_owner, child_path in accessible(owner, path).GetChildren(timeout=5):
            name = name_of(child_owner, child_path)
            if name:
                print(name)
            names_inside(child_owner, child_path)

    # Only the program's own connections are asked: another peer (a portal that is going, say)
    # may not answer at all.
    for owner in bus.list_names():
        if not owner.startswith(":") or owner == bus.get_unique_name():
            continue
        try:
            if daemon.GetConnectionUnixProcessID(owner) != pid:
                continue
            windows = accessible(owner, "/org/a11y/atspi/accessible/root").GetChildren(timeout=5)
            for window_owner, window in windows:
                if accessible(window_owner, window).GetRole(timeout=5) == ROLE_ALERT:
                    names_inside(window_owner, window)
        except dbus.DBusException:
            continue


def main():
    what = sys.argv[1]
    if what == "portal":
        mode, log_path, picture = sys.argv[2:5]
        loop = serve(lambda bus, loop: Portal(bus, loop, mode, log_path, picture),
                     "org.freedesktop.portal.Desktop")
        note(log_path, "ready")
        loop.run()
    elif what == "a11y-bus":
        loop = serve(lambda bus, loop: AccessibilityBus(bus), "org.a11y.Bus")
        print("ready", flush=True)
        loop.run()
    elif what == "alerts":
        alerts(int(sys.argv[2]))
    else:
        sys.exit("desktop_bus.py: unknown part " + what)


main()
