#!/usr/bin/env python3
"""vimbra-upload with an SFTP destination, against OpenSSH's own sshd.

Each test starts sshd on 127.0.0.1 with a configuration, host key and authorized keys of its own
in a temporary folder, adds the destination with `--add-destination sftp://...`, uploads with
`--host NAME` and looks at what the server's folder holds.

usage: sftp_upload_test.py PATH-TO-vimbra-upload PATH-TO-destination_probe
       [unittest options]
"""
import getpass
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

from storage_support import ProgramTest, end, free_port, wait_listening

SSHD = shutil.which("sshd") or "/usr/sbin/sshd"


def keygen(path):
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)
    with open(path + ".pub") as f:
        return f.read().split()


def fingerprint(public_key_file):
    out = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", public_key_file],
                         capture_output=True, text=True, check=True).stdout
    return out.split()[1]


@unittest.skipUnless(os.path.exists(SSHD), "OpenSSH's server (openssh-server) is not installed")
class SftpTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.user = getpass.getuser()
        self.sshd_dir = os.path.join(self.home, "sshd")
        os.makedirs(self.sshd_dir)
        self.host_key = os.path.join(self.sshd_dir, "host_ed25519")
        self.host_public = keygen(self.host_key)
        ssh = os.path.join(self.home, ".ssh")
        os.makedirs(ssh, mode=0o700)
        client_public = keygen(os.path.join(ssh, "id_ed25519"))
        with open(os.path.join(self.sshd_dir, "authorized_keys"), "w") as f:
            f.write(" ".join(client_public) + "\n")
        if os.geteuid() == 0:
            # sshd run as root wants its privilege separation folder, as its service makes it.
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)

    def start_sshd(self, *extra_config, wrap=()):
        for _ in range(5):  # a port picked free may be taken before sshd binds it
            self.port = free_port()
            config = os.path.join(self.sshd_dir, "sshd_config")
            with open(config, "w") as f:
                f.write("\n".join([
                    "Port %d" % self.port, "ListenAddress 127.0.0.1",
                    "HostKey " + self.host_key,
                    "PidFile " + os.path.join(self.sshd_dir, "sshd.pid"),
                    "AuthorizedKeysFile " + os.path.join(self.sshd_dir, "authorized_keys"),
                    "StrictModes no", "UsePAM no", "PermitRootLogin yes",
                    "KbdInteractiveAuthentication no", "LogLevel ERROR",
                    *extra_config]) + "\n")
            if not any(line.startswith("Subsystem") for line in extra_config):
                with open(config, "a") as f:
                    f.write("Subsystem sftp internal-sftp\n")
            process = subprocess.Popen([*wrap, SSHD, "-D", "-e", "-f", config],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.addCleanup(end, process)
            if wait_listening(self.port, process):
                self.sshd = process
                return
            why = process.stderr.read().decode(errors="replace") if process.poll() is not None \
                else "it does not listen"
            end(process)
        self.fail("sshd did not start: " + why)

    def know_host(self, key_fields):
        with open(os.path.join(self.home, ".ssh", "known_hosts"), "w") as f:
            f.write("[127.0.0.1]:%d %s %s\n" % (self.port, key_fields[0], key_fields[1]))

    def add_sftp(self, query="", env=None):
        return self.add("sftp://%s@127.0.0.1:%d%s/%s" % (self.user, self.port, self.srv, query),
                        env=env)

    def assert_stored_picture(self, result, name):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://pics.example/shots/%s\n" % name)
        with open(os.path.join(self.srv, name), "rb") as f:
            self.assertTrue(f.read(4) in (b"\x89PNG", b"\xff\xd8\xff\xe0", b"\xff\xd8\xff\xe1"))

    def test_unknown_host_is_refused_with_its_fingerprint_until_accepted(self):
        self.start_sshd("PasswordAuthentication no")
        name = self.add_sftp()
        refused = self.run_upload("--host", name, self.picture)
        self.assertEqual(refused.returncode, 1)
        expected = fingerprint(self.host_key + ".pub")
        self.assertIn("The host key of 127.0.0.1 is not known: " + expected, refused.stderr)
        self.assertIn("--accept-host-key " + expected, refused.stderr)
        self.assertEqual(self.stored(), [])

        wrong = self.run_upload("--accept-host-key", "SHA256:" + "A" * 43, "--host", name,
                                self.picture)
        self.assertEqual(wrong.returncode, 1)
        self.assertEqual(self.stored(), [])

        accepted = self.run_upload("--accept-host-key", expected, "--host", name, self.picture)
        self.assert_stored_picture(accepted, "pic.png")
        known = os.path.join(self.home, "config", "VimbraUploader", "known_hosts")
        with open(known) as f:
            self.assertEqual(f.read().split(), ["[127.0.0.1]:%d" % self.port,
                                                *self.host_public[:2]])
        self.assertEqual(os.stat(known).st_mode & 0o777, 0o600)
        # From now on the kept key is known: the next picture goes without the option, and a
        # name that is taken gets another one.
        again = self.run_upload("--host", name, self.picture)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(len(self.stored()), 2)

    def test_key_login_keeps_what_is_there_and_leaves_nothing_behind(self):
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        mine = os.path.join(self.srv, "pic.png")
        with open(mine, "wb") as f:
            f.write(b"the user's own file")
        name = self.add_sftp()
        result = self.run_upload("--host", name, self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(mine, "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        (other,) = [n for n in self.stored() if n != "pic.png"]
        self.assertRegex(other, r"^[A-Za-z0-9]{12}\.png$")
        self.assert_stored_picture(result, other)

    def test_random_names_keep_the_extension(self):
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        result = self.run_upload("--host", self.add_sftp("?random=20"), self.picture)
        (stored,) = self.stored()
        self.assertRegex(stored, r"^[A-Za-z0-9]{20}\.png$")
        self.assert_stored_picture(result, stored)

    def test_delete_from_host_removes_the_stored_file(self):
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        name = self.add_sftp()
        result = self.run_upload("--host", name, self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        stored = self.stored_as(result)
        self.assertEqual(stored, os.path.join(self.srv, "pic.png"))
        deleted = self.delete(name, stored)
        self.assertEqual(deleted.returncode, 0, deleted.stderr)
        self.assertEqual(self.stored(), [])
        again = self.delete(name, stored)
        self.assertEqual(again.returncode, 1)
        self.assertIn("The server refused to delete " + stored, again.stderr)

    def test_cancelled_upload_leaves_nothing_behind(self):
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        cancelled = self.cancel_upload(self.add_sftp())
        self.assertEqual(cancelled.returncode, 0, cancelled.stderr)
        self.assertEqual(self.stored(), [])

    def test_a_server_that_hangs_up_midway_keeps_nothing(self):
        # The session's sshd processes are killed once the temporary file is growing; the
        # listening sshd stays, and the clean-up removes the temporary file over a new login.
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        name = self.add_sftp()
        upload = subprocess.Popen([self.probe, "upload", name, self.large_file(256)], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(end, upload)
        deadline = time.monotonic() + 60
        while not any(n.startswith(".vimbra-upload-") and
                      os.path.getsize(os.path.join(self.srv, n)) > 0 for n in self.stored()):
            self.assertLess(time.monotonic(), deadline, "the upload did not start")
            self.assertIsNone(upload.poll(), "the upload ended before it could be cut off")
            time.sleep(0.005)  # polling a condition
        with open("/proc/%d/task/%d/children" % (self.sshd.pid, self.sshd.pid)) as f:
            for pid in f.read().split():
                os.kill(int(pid), signal.SIGKILL)
        out, err = upload.communicate(timeout=120)
        self.assertEqual(upload.returncode, 1, err)
        self.assertIn("The connection to the server broke off", err)
        self.assertEqual(self.stored(), [])

    def test_changed_host_key_is_refused_and_nothing_sent(self):
        self.start_sshd("PasswordAuthentication no")
        self.know_host(keygen(os.path.join(self.sshd_dir, "old_host_key")))
        name = self.add_sftp()
        refused = self.run_upload("--accept-host-key", fingerprint(self.host_key + ".pub"),
                                  "--host", name, self.picture)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("WARNING: the host key of 127.0.0.1 has changed", refused.stderr)
        self.assertIn("Nothing was sent", refused.stderr)
        self.assertEqual(self.stored(), [])
        self.assertFalse(os.path.exists(
            os.path.join(self.home, "config", "VimbraUploader", "known_hosts")))

    def test_failed_rename_leaves_nothing_behind(self):
        # A server that refuses renames: the picture arrives under its temporary name, the
        # rename fails, and the temporary file is removed again.
        self.start_sshd("PasswordAuthentication no",
                        "Subsystem sftp internal-sftp -P rename,posix-rename")
        self.know_host(self.host_public)
        result = self.run_upload("--host", self.add_sftp(), self.picture)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The server refused to store pic.png", result.stderr)
        self.assertEqual(self.stored(), [])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare") and shutil.which("openssl"),
                         "password login needs root: sshd checks the password of a real user, "
                         "here against a password file bound over /etc/shadow in sshd's own "
                         "mount namespace")
    def test_password_login_with_the_password_from_the_environment(self):
        password = "correct horse battery"
        hashed = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=password,
                                capture_output=True, text=True, check=True).stdout.strip()
        shadow = os.path.join(self.sshd_dir, "shadow")
        with open(shadow, "w") as f:
            f.write("%s:%s:19000:0:99999:7:::\n" % (self.user, hashed))
        os.chmod(shadow, 0o600)
        os.remove(os.path.join(self.home, ".ssh", "id_ed25519"))  # no key to fall back on
        self.start_sshd("PasswordAuthentication yes", "PubkeyAuthentication no",
                        wrap=["unshare", "--mount", "--propagation", "private", "sh", "-c",
                              'mount --bind "$0" /etc/shadow && exec "$@"', shadow])
        self.know_host(self.host_public)
        name = self.add_sftp(env=dict(self.env, VIMBRA_DESTINATION_PASSWORD=password))
        result = self.run_upload("--host", name, self.picture)
        self.assert_stored_picture(result, "pic.png")

        # A wrong password is refused with a clear message that does not show it.
        other = self.add_sftp(env=dict(self.env, VIMBRA_DESTINATION_PASSWORD="wrong one"))
        refused = self.run_upload("--host", other, self.picture)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("The server refused the login of " + self.user, refused.stderr)
        self.assertNotIn("wrong one", refused.stderr)


if __name__ == "__main__":
    ProgramTest.upload = sys.argv.pop(1)
    ProgramTest.probe = sys.argv.pop(1)
    unittest.main()
