#!/usr/bin/env python3
"""vimbra-upload keeps a destination's tokens in the desktop's secret service.

Each test starts a session bus of its own (a configuration that offers no service of the
machine) and, where it wants one, GNOME Keyring on it with a new keyring in a temporary home,
unlocked with a password on its standard input. It adds a destination with a token through
`vimbra-upload --add-destination`, looks through every file of the home for the token, and
uploads through `vimbra-upload --host NAME` to the independent server of the destination tests,
which must receive the token.

usage: secret_service_test.py PATH-TO-vimbra-upload [unittest options]
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from storage_support import end
from destination_server import Server, private_home

UPLOAD = None
TOKEN = "tok-7f3a91c2e5"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%(socket)s</listen>
  <servicedir>%(services)s</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SecretServiceTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.stop)
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        home = self.home.name
        os.makedirs(os.path.join(home, "services"), mode=0o700)
        socket = os.path.join(home, "run", "bus")
        with open(os.path.join(home, "bus.conf"), "w") as f:
            f.write(BUS_CONFIG % {"socket": socket, "services": os.path.join(home, "services")})
        self.env = private_home(home, socket)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.picture = os.path.join(home, "work", "pic.png")

        def upload(h):
            self.received = h.headers.get("Authorization")
            h.answer_json(200, {"link": self.server.base + "/i/pic.png"})

        self.received = None
        self.server.routes[("POST", "/upload")] = upload

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, **kwargs)

        self.addCleanup(end, process)
        return process

    def start_bus(self):
        bus = self.start(["dbus-daemon", "--config-file=" + os.path.join(self.home.name, "bus.conf"),
                          "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
        # The address is printed once the bus listens.
        self.assertTrue(bus.stdout.readline().startswith("unix:"))

    def start_keyring(self):
        keyring = self.start(["gnome-keyring-daemon", "--foreground", "--unlock",
                              "--components=secrets"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A new login keyring, made and unlocked with this password.
        keyring.stdin.write(b"test password")
        keyring.stdin.close()
        waited = subprocess.run(["gdbus", "wait", "--session", "--timeout", "60",
                                 "org.freedesktop.secrets"], env=self.env, timeout=90)
        self.assertEqual(waited.returncode, 0, "the keyring did not come on the bus")

    def run_upload(self, *args):
        return subprocess.run([UPLOAD, *args], env=self.env, capture_output=True, text=True,
                              timeout=180)

    def add_and_upload(self):
        description = os.path.join(self.home.name, "work", "mine.sxcu")
        with open(description, "w") as f:
            json.dump({"Version": "15.0.0", "Name": "Mine", "DestinationType": "ImageUploader",
                       "RequestURL": self.server.base + "/upload",
                       "Headers": {"Authorization": "Bearer " + TOKEN},
                       "Body": "MultipartFormData", "FileFormName": "file",
                       "URL": "{json:link}"}, f)
        added = self.run_upload("--add-destination", description)
        self.assertEqual(added.returncode, 0, added.stderr)
        self.assertEqual(added.stdout, "Mine\n")
        # Nothing of the token in the output, whatever happens.
        self.assertNotIn(TOKEN, added.stderr)
        os.remove(description)
        sent = self.run_upload("--host", "Mine", self.picture)
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertEqual(sent.stdout, self.server.base + "/i/pic.png\n")
        self.assertEqual(self.received, "Bearer " + TOKEN)
        self.assertNotIn(TOKEN, sent.stderr)
        return os.path.join(self.home.name, "config", "VimbraUploader", "destinations")

    def files_with_token(self):
        found = []
        for folder, _, names in os.walk(self.home.name):
            for name in names:
                path = os.path.join(folder, name)
                if not os.path.isfile(path) or stat.S_ISSOCK(os.lstat(path).st_mode):
                    continue
                with open(path, "rb") as f:
                    if TOKEN.encode() in f.read():
                        found.append(os.path.relpath(path, self.home.name))
        return found

    @unittest.skipUnless(shutil.which("gnome-keyring-daemon") and shutil.which("gdbus"),
                         "needs gnome-keyring and gdbus")
    def test_token_kept_in_the_secret_service_never_in_a_file(self):
        self.start_bus()
        self.start_keyring()
        kept = self.add_and_upload()
        self.assertEqual(self.files_with_token(), [])
        files = os.listdir(kept)
        self.assertEqual(len(files), 1)
        with open(os.path.join(kept, files[0])) as f:
            stored = json.load(f)
        self.assertEqual(stored["Headers"], {"Authorization": "(kept-in-the-secret-service)"})
        # The keyring keeps it under the program's name and the destination's.
        looked_up = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
             "--object-path", "/org/freedesktop/secrets",
             "--method", "org.freedesktop.Secret.Service.SearchItems",
             "{'server': 'Vimbra Uploader', 'user': 'Mine'}"],
            env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(looked_up.returncode, 0, looked_up.stderr)
        self.assertIn("/org/freedesktop/secrets/collection/login/", looked_up.stdout)

    def test_without_a_secret_service_the_token_stays_in_a_private_file(self):
        self.start_bus()  # a bus, but nobody on it keeps secrets
        kept = self.add_and_upload()
        self.assertEqual(self.files_with_token(),
                         [os.path.relpath(os.path.join(kept, f), self.home.name)
                          for f in os.listdir(kept)])
        self.assertEqual(stat.S_IMODE(os.stat(kept).st_mode), 0o700)
        for name in os.listdir(kept):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(kept, name)).st_mode), 0o600)


if __name__ == "__main__":
    UPLOAD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
