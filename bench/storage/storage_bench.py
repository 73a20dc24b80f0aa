#!/usr/bin/env python3
"""A large upload to each kind of storage destination against curl (and OpenSSH's sftp -b for
SFTP) to the same server in the same run: seconds, throughput and peak memory (maximum resident
set size, from /usr/bin/time). The servers are the protocol tests' own (sshd, pyftpdlib with
explicit TLS, the S3 server of the tests), on 127.0.0.1; the program side is
destination_probe upload, which sends the file as it is through UploadToDestination.

usage: storage_bench.py BUILD-DIR [MEGABYTES=200] [RUNS=3]
"""
import getpass
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "hosts", "destinations"))

import ftp_upload_test  # noqa: E402
import sftp_upload_test  # noqa: E402
import s3_upload_test  # noqa: E402
from storage_support import ProgramTest  # noqa: E402


def timed(command, env):
    """Runs command under /usr/bin/time: (seconds, peak KiB)."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M", *command], env=env,
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[0], out.stderr[-500:]))
    seconds, kib = out.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib)


class Bench:
    """Mixed into each kind's test case: its setUp starts nothing; run() does the measuring."""

    def measure(self, name, references, clean):
        tools = [("vimbra", [self.probe, "upload", name, self.big])] + references
        times = {label: [] for label, _ in tools}
        # The tools take turns, so that the load of a shared machine falls on each alike.
        for _ in range(RUNS):
            for label, command in tools:
                clean()
                times[label].append(timed(command, self.env))
        clean()
        rows = [(label, min(t for t, _ in times[label]), max(k for _, k in times[label]))
                for label, _ in tools]
        vimbra = rows[0][1]
        for label, best, peak in rows:
            RESULTS.append("%-5s %-9s %7.2f s %8.1f MB/s %8.1f MiB  throughput vimbra/this %.2f"
                           % (self.kind, label, best, SIZE / best / 1e6, peak / 1024,
                              best / vimbra))

    def make_big(self):
        self.big = os.path.join(self.home, "work", "big.png")
        with open(self.big, "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(SIZE >> 20):
                f.write(chunk)


class SftpBench(Bench, sftp_upload_test.SftpTest):
    kind = "sftp"

    def test_bench(self):
        self.make_big()
        self.start_sshd("PasswordAuthentication no")
        self.know_host(self.host_public)
        name = self.add_sftp()
        key = os.path.join(self.home, ".ssh", "id_ed25519")
        user = getpass.getuser()
        batch = os.path.join(self.home, "work", "batch")
        with open(batch, "w") as f:
            f.write("put %s %s/ref.bin\n" % (self.big, self.srv))

        def clean():
            for n in os.listdir(self.srv):
                os.remove(os.path.join(self.srv, n))

        self.measure(name, [
            ("curl", ["curl", "-sS", "--key", key, "-T", self.big,
                      "sftp://%s@127.0.0.1:%d%s/ref.bin" % (user, self.port, self.srv)]),
            ("sftp -b", ["sftp", "-q", "-b", batch, "-P", str(self.port), "-i", key,
                         "-o", "UserKnownHostsFile=" + os.path.join(self.home, ".ssh",
                                                                    "known_hosts"),
                         "%s@127.0.0.1" % user]),
        ], clean)


class FtpBench(Bench, ftp_upload_test.FtpTest):
    kind = "ftps"

    def test_bench(self):
        self.make_big()
        self.start_server()
        name = self.add_ftp()
        netrc = os.path.join(self.home, "work", "netrc")
        with open(netrc, "w") as f:
            f.write("machine 127.0.0.1 login alice password \"%s\"\n" % ftp_upload_test.PASSWORD)
        os.chmod(netrc, 0o600)

        def clean():
            for n in os.listdir(self.srv):
                os.remove(os.path.join(self.srv, n))

        self.measure(name, [
            ("curl", ["curl", "-sS", "--ssl-reqd", "--cacert", self.ca, "--netrc-file", netrc,
                      "-T", self.big, "ftp://127.0.0.1:%d/ref.bin" % self.port]),
        ], clean)


class S3Bench(Bench, s3_upload_test.S3Test):
    kind = "s3"

    def test_bench(self):
        self.make_big()
        name = self.add_s3()
        netrc = os.path.join(self.home, "work", "netrc")
        with open(netrc, "w") as f:
            f.write("machine 127.0.0.1 login %s password %s\n" % (s3_upload_test.KEY_ID,
                                                                  s3_upload_test.SECRET))
        os.chmod(netrc, 0o600)

        def clean():
            self.server.objects = {}

        self.measure(name, [
            ("curl", ["curl", "-sS", "-f", "--aws-sigv4", "aws:amz:%s:s3" % s3_upload_test.REGION,
                      "--netrc-file", netrc, "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD",
                      "-T", self.big, self.server.endpoint + "/pics/ref.bin"]),
        ], clean)


if __name__ == "__main__":
    build = sys.argv[1]
    SIZE = (int(sys.argv[2]) if len(sys.argv) > 2 else 200) << 20
    RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    RESULTS = []
    ProgramTest.upload = os.path.join(build, "bin", "vimbra-upload")
    ProgramTest.probe = os.path.join(build, "bin", "destination_probe")
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromName("test_bench", c)
                               for c in (SftpBench, FtpBench, S3Bench))
    outcome = unittest.TextTestRunner(verbosity=0).run(suite)
    print("%d MB, best of %d runs (seconds, MB/s), peak resident memory of the client" % (
        SIZE >> 20, RUNS))
    print("\n".join(RESULTS))
    sys.exit(0 if outcome.wasSuccessful() else 1)
