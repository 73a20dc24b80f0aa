#!/usr/bin/python3
"""A pointer and keyboard for a headless session, fed one command a line on stdin.

Each command is answered on stdout by "ok COMMAND" once the compositor has taken it (or by
"error ..."). The device lives as long as this program, so that programs in the session see a
pointer from their start.

  move X Y       pointer to (X, Y) in logical points of the desktop
  press / release / click    the left button
  key KEYSYM     a key by its X keysym in hex (GNOME only; wtype does keys on sway)

GNOME: Mutter's RemoteDesktop API, absolute moves through a ScreenCast stream of the monitor.
sway: a wlroots virtual pointer, spoken over the Wayland socket (the headless backend has no
pointer device of its own).
"""
import os
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class GnomeInput:
    def __init__(self):
        import dbus
        from dbus.mainloop.glib import DBusGMainLoop
        from gi.repository import GLib
        DBusGMainLoop(set_as_default=True)
        self.dbus = dbus
        bus = dbus.SessionBus()
        remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                               "/org/gnome/Mutter/RemoteDesktop"),
                                "org.gnome.Mutter.RemoteDesktop")
        path = remote.CreateSession()
        obj = bus.get_object("org.gnome.Mutter.RemoteDesktop", path)
        self.session = dbus.Interface(obj, "org.gnome.Mutter.RemoteDesktop.Session")
        session_id = dbus.Interface(obj, "org.freedesktop.DBus.Properties").Get(
            "org.gnome.Mutter.RemoteDesktop.Session", "SessionId")
        cast = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast",
                                             "/org/gnome/Mutter/ScreenCast"),
                              "org.gnome.Mutter.ScreenCast")
        cast_path = cast.CreateSession(dbus.Dictionary({"remote-desktop-session-id": session_id},
                                                       signature="sv"))
        cast_session = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast", cast_path),
                                      "org.gnome.Mutter.ScreenCast.Session")
        # Absolute positions need a stream; "" is the primary monitor.
        self.stream = cast_session.RecordMonitor("", dbus.Dictionary({}, signature="sv"))
        loop = GLib.MainLoop()
        bus.add_signal_receiver(lambda node: loop.quit(), "PipeWireStreamAdded",
                                "org.gnome.Mutter.ScreenCast.Stream", None, self.stream)
        self.session.Start()
        GLib.timeout_add(10000, loop.quit)
        loop.run()

    def move(self, x, y):
        self.session.NotifyPointerMotionAbsolute(self.stream, float(x), float(y))

    def button(self, pressed):
        self.session.NotifyPointerButton(BTN_LEFT, pressed)

    def key(self, keysym):
        self.session.NotifyKeyboardKeysym(self.dbus.UInt32(keysym), True)
        self.session.NotifyKeyboardKeysym(self.dbus.UInt32(keysym), False)

    def sync(self):
        pass  # every call above waited for its answer


class WaylandConnection:
    """Just enough of the Wayland wire protocol for a virtual pointer."""

    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.globals = {}  # interface -> (name, version)
        self.registry = self.new_id()
        self.send(1, 1, self.uint(self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @staticmethod
    def uint(*values):
        return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (len(payload) + 8) << 16 | opcode) + payload)

    def roundtrip(self):
        callback = self.new_id()
        self.send(1, 0, self.uint(callback))  # wl_display.sync
        while True:
            obj, opcode, body = self.read_event()
            if obj == 1 and opcode == 0:  # wl_display.error
                _, code, size = struct.unpack_from("<III", body)
                raise RuntimeError("Wayland error %d: %s" % (code, body[12:12 + size - 1].decode()))
            if obj == self.registry and opcode == 0:  # wl_registry.global
                name, size = struct.unpack_from("<II", body)
                interface = body[8:8 + size - 1].decode()
                version = struct.unpack_from("<I", body, 8 + size + (-size % 4))[0]
                self.globals[interface] = (name, version)
            if obj == callback and opcode == 0:  # wl_callback.done
                return

    def read_event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    body = self.buffer[8:size]
                    self.buffer = self.buffer[size:]
                    return obj, word & 0xFFFF, body
            data = self.sock.recv(65536)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += data

    def bind(self, interface, version):
        name, offered = self.globals[interface]
        obj = self.new_id()
        self.send(self.registry, 0, self.uint(name) + self.string(interface) +
                  self.uint(min(version, offered), obj))
        return obj


class SwayInput:
    def __init__(self):
        import json
        import subprocess
        outputs = json.loads(subprocess.check_output(["swaymsg", "-t", "get_outputs", "-r"]))
        right = max(o["rect"]["x"] + o["rect"]["width"] for o in outputs)
        bottom = max(o["rect"]["y"] + o["rect"]["height"] for o in outputs)
        self.extent = (right, bottom)
        self.wl = WaylandConnection()
        if "zwlr_virtual_pointer_manager_v1" not in self.wl.globals:
            raise RuntimeError("the compositor offers no virtual pointer")
        manager = self.wl.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.wl.new_id()
        self.wl.send(manager, 0, self.wl.uint(0, self.pointer))  # create_virtual_pointer(no seat)
        self.wl.roundtrip()

    @staticmethod
    def now():
        return int(time.monotonic() * 1000)

    def move(self, x, y):
        # Over the whole desktop, in units of one point: the point lands exactly.
        self.wl.send(self.pointer, 1, self.wl.uint(self.now(), int(x), int(y), *self.extent))
        self.wl.send(self.pointer, 4)  # frame

    def button(self, pressed):
        self.wl.send(self.pointer, 2, self.wl.uint(self.now(), BTN_LEFT, 1 if pressed else 0))
        self.wl.send(self.pointer, 4)

    def key(self, keysym):
        raise RuntimeError("keys on sway: use wtype")

    def sync(self):
        self.wl.roundtrip()


def main():
    desktop = os.environ.get("XDG_CURRENT_DESKTOP", "")
    device = GnomeInput() if desktop == "GNOME" else SwayInput()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "move":
                device.move(float(words[1]), float(words[2]))
            elif words[0] in ("press", "release"):
                device.button(words[0] == "press")
            elif words[0] == "click":
                device.button(True)
                device.sync()
                device.button(False)
            elif words[0] == "key":
                device.key(int(words[1], 16))
            else:
                raise ValueError("unknown command")
            device.sync()
            print("ok", " ".join(words), flush=True)
        except Exception as error:  # the test reads the reason
            print("error", " ".join(words), error, flush=True)


if __name__ == "__main__":
    main()
