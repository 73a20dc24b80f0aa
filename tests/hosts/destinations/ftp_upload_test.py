#!/usr/bin/env python3
"""vimbra-upload with an FTP destination, against pyftpdlib's FTP server.

Each test starts the server on 127.0.0.1 (explicit TLS with a certificate authority the test
makes, or plain FTP) with one user and a folder in a temporary folder, adds the destination with
`--add-destination ftps://...` (the authority given as the destination's ca-file), uploads with
`--host NAME` and looks at what the folder holds.

usage: ftp_upload_test.py PATH-TO-vimbra-upload PATH-TO-destination_probe
       [unittest options]
"""
import os
import subprocess
import sys
import unittest

from storage_support import ProgramTest, end, free_port, wait_listening

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "ftp pass 123"

try:
    import pyftpdlib  # noqa: F401
    import OpenSSL  # noqa: F401
    HAVE_SERVER = True
except ImportError:
    HAVE_SERVER = False


def make_certificates(folder):
    """A certificate authority and a server certificate for 127.0.0.1 signed by it."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("srv.key", "srv.csr", "srv.pem"))
    ext = os.path.join(folder, "ext.cnf")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    quiet = dict(check=True, capture_output=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=Test CA",
                    "-keyout", ca_key, "-out", ca, "-days", "2",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign"], **quiet)
    subprocess.run(["openssl", "req", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1",
                    "-keyout", key, "-out", csr], **quiet)
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key,
                    "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext], **quiet)
    return ca, cert, key


@unittest.skipUnless(HAVE_SERVER, "pyftpdlib and pyOpenSSL are not installed")
class FtpTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.certs = os.path.join(self.home, "certs")
        os.makedirs(self.certs)
        self.ca, self.cert, self.key = make_certificates(self.certs)

    def start_server(self, tls=True, perm="elradfmw", drop_after=0):
        for _ in range(5):
            self.port = free_port()
            args = [sys.executable, os.path.join(HERE, "ftp_server.py"), str(self.port), self.srv,
                    "alice", PASSWORD, perm] + ([self.cert, self.key] if tls else [])
            process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       env=dict(os.environ, FTP_DROP_AFTER=str(drop_after)))
            self.addCleanup(end, process)
            if wait_listening(self.port, process):
                return
            end(process)
        self.fail("the FTP server did not start")

    def add_ftp(self, scheme="ftps", query=None):
        query = "?ca-file=" + self.ca if query is None else query
        return self.add("%s://alice@127.0.0.1:%d/%s" % (scheme, self.port, query),
                        env=dict(self.env, VIMBRA_DESTINATION_PASSWORD=PASSWORD))

    def test_explicit_tls_upload_keeps_what_is_there(self):
        self.start_server()
        mine = os.path.join(self.srv, "pic.png")
        with open(mine, "wb") as f:
            f.write(b"the user's own file")
        name = self.add_ftp()
        first = self.run_upload("--host", name, self.picture)
        self.assertEqual(first.returncode, 0, first.stderr)
        with open(mine, "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        (other,) = [n for n in self.stored() if n != "pic.png"]
        self.assertRegex(other, r"^[A-Za-z0-9]{12}\.png$")
        self.assertEqual(first.stdout, "https://pics.example/shots/%s\n" % other)
        with open(os.path.join(self.srv, other), "rb") as f:
            self.assertIn(f.read(4), (b"\x89PNG", b"\xff\xd8\xff\xe0"))
        self.assertNotIn(PASSWORD, first.stderr)

    def test_tls_is_required_and_verified(self):
        # A server without TLS, and a server whose certificate nobody vouches for: nothing sent,
        # and no password crosses the wire in the clear.
        self.start_server(tls=False)
        refused = self.run_upload("--host", self.add_ftp(), self.picture)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("The server does not offer TLS", refused.stderr)
        self.start_server()
        unverified = self.run_upload("--host", self.add_ftp(query=""), self.picture)
        self.assertEqual(unverified.returncode, 1)
        self.assertIn("The secure connection to the server failed", unverified.stderr)
        self.assertEqual(self.stored(), [])

    def test_plain_ftp_only_when_asked_for_with_a_warning(self):
        self.start_server(tls=False)
        added = self.run_upload("--add-destination", "ftp://alice@127.0.0.1:%d/" % self.port,
                                "--public-url", "https://pics.example/",
                                env=dict(self.env, VIMBRA_DESTINATION_PASSWORD=PASSWORD))
        self.assertEqual(added.returncode, 0, added.stderr)
        self.assertIn("warning: plain FTP sends the password and the pictures unencrypted",
                      added.stderr)
        result = self.run_upload("--host", added.stdout.strip(), self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://pics.example/pic.png\n")
        self.assertEqual(self.stored(), ["pic.png"])

    def test_failed_rename_leaves_nothing_behind(self):
        self.start_server(perm="elradmw")  # no "f": renames are refused
        result = self.run_upload("--host", self.add_ftp(), self.picture)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The server refused to store pic.png", result.stderr)
        self.assertEqual(self.stored(), [])

    def test_delete_from_host_removes_the_stored_file(self):
        self.start_server()
        name = self.add_ftp()
        result = self.run_upload("--host", name, self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.stored_as(result), "/pic.png")
        deleted = self.delete(name, "/pic.png")
        self.assertEqual(deleted.returncode, 0, deleted.stderr)
        self.assertEqual(self.stored(), [])
        again = self.delete(name, "/pic.png")
        self.assertEqual(again.returncode, 1)
        self.assertIn("The server refused to delete /pic.png", again.stderr)

    def test_cancelled_upload_leaves_nothing_behind(self):
        self.start_server()
        cancelled = self.cancel_upload(self.add_ftp())
        self.assertEqual(cancelled.returncode, 0, cancelled.stderr)
        self.assertEqual(self.stored(), [])

    def test_a_server_that_hangs_up_midway_keeps_nothing(self):
        # The server drops the connection after 256 KiB of the picture; the temporary file is
        # removed through a new connection.
        self.start_server(drop_after=256 * 1024)
        name = self.add_ftp()
        result = self.probe_upload(name)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The connection to the server broke off", result.stderr)
        self.assertEqual(self.stored(), [])

    def test_wrong_password_is_refused_without_showing_it(self):
        self.start_server()
        name = self.add("ftps://alice@127.0.0.1:%d/?ca-file=%s" % (self.port, self.ca),
                        env=dict(self.env, VIMBRA_DESTINATION_PASSWORD="not the password"))
        result = self.run_upload("--host", name, self.picture)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The server refused the login of alice", result.stderr)
        self.assertNotIn("not the password", result.stderr)


if __name__ == "__main__":
    ProgramTest.upload = sys.argv.pop(1)
    ProgramTest.probe = sys.argv.pop(1)
    unittest.main()
