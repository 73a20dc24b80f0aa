"""Helpers of the storage destination tests: a private home for vimbra-upload, a test picture,
free ports, and waiting for a server to listen."""
import os
import socket
import subprocess
import tempfile
import time
import unittest

from destination_server import tiny_png  # noqa: F401 (the tests take it from here)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, process, seconds=20):
    """Waits until something accepts connections on port; False when process ends first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.05)  # polling a condition, not waiting a fixed time
    return False


def end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


class ProgramTest(unittest.TestCase):
    """A private home (config, data, runtime folder) for vimbra-upload, and a picture in it."""

    upload = None  # the program, set by the test's main
    probe = None  # destination_probe, likewise

    def setUp(self):
        self.home_dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.home_dir.cleanup)
        self.home = self.home_dir.name
        for sub in ("config", "data", "run", "work", "srv"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700)
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"),
                        QT_QPA_PLATFORM="offscreen")
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                     "SSH_AUTH_SOCK", "VIMBRA_DESTINATION_PASSWORD", "VIMBRA_DESTINATION_SECRET",
                     "VIMBRA_DESTINATION_KEY_ID"):
            self.env.pop(name, None)
        self.srv = os.path.join(self.home, "srv")
        self.picture = os.path.join(self.home, "work", "pic.png")
        with open(self.picture, "wb") as f:
            f.write(tiny_png())

    def run_upload(self, *args, env=None):
        return subprocess.run([self.upload, *args], env=env or self.env, capture_output=True,
                              text=True, timeout=120)

    def delete(self, name, stored_path):
        return subprocess.run([self.probe, "delete", name, stored_path], env=self.env,
                              capture_output=True, text=True, timeout=120)

    def large_file(self, megabytes):
        path = os.path.join(self.home, "work", "large.png")
        with open(path, "wb") as f:
            for _ in range(megabytes):
                f.write(os.urandom(1 << 20))
        return path

    def probe_upload(self, name, megabytes=4):
        """Uploads a large file as it is (no preparation) through the probe."""
        return subprocess.run([self.probe, "upload", name, self.large_file(megabytes)],
                              env=self.env, capture_output=True, text=True, timeout=120)

    def cancel_upload(self, name, megabytes=8):
        """Uploads a large file and cancels it once its first bytes are sent."""
        return subprocess.run([self.probe, "cancel", name, self.large_file(megabytes)],
                              env=self.env, capture_output=True, text=True, timeout=120)

    def stored_as(self, result):
        """The stored path vimbra-upload reported."""
        (line,) = [l for l in result.stderr.splitlines() if l.startswith("Stored as: ")]
        return line[len("Stored as: "):]

    def add(self, url, base="https://pics.example/shots/", env=None):
        added = self.run_upload("--add-destination", url, "--public-url", base, env=env)
        self.assertEqual(added.returncode, 0, added.stderr)
        return added.stdout.strip()

    def stored(self):
        return sorted(os.listdir(self.srv))
