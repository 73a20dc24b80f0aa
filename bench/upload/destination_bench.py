#!/usr/bin/env python3
"""Uploads to a destination of the user's own, side by side with their yardsticks, in one run.

1. One large picture (default 200 MB) to a destination imported from a .sxcu file, sent by
   `vimbra-upload --host NAME`, against `curl -F` sending the same file to the same loopback
   server: throughput and peak resident memory (GNU time), median of the rounds, alternating.
   Pictures are sent as they are (the preferences keep their size and quality).
2. N small pictures (default 100) in one `vimbra-upload --host NAME` run against the same
   pictures through the Vimbra host (the host emulator): files per second, median of the rounds.

The server reads each body in 1 MB pieces and throws it away, so it holds no picture in memory.

Measured (2 cores shared with builds, 5 rounds, medians): 200 MB at 733 MB/s with 19.9 MB
resident against curl -F at 510 MB/s with 11.3 MB (ours/curl 1.44); 100 small pictures at 274
files/s to the destination against 265 files/s through the Vimbra host (1.03).

usage: destination_bench.py BIN_DIR [--mb 200] [--small 100] [--rounds 3]
"""
import argparse
import http.server
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time


class Sink(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        left = int(self.headers.get("Content-Length") or 0)
        chunked = self.headers.get("Transfer-Encoding", "").lower() == "chunked"
        got = 0
        if chunked:
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    break
                while size:
                    piece = self.rfile.read(min(size, 1 << 20))
                    size -= len(piece)
                    got += len(piece)
                self.rfile.readline()
        else:
            while left:
                piece = self.rfile.read(min(left, 1 << 20))
                if not piece:
                    break
                left -= len(piece)
                got += len(piece)
        self.server.count += 1
        self.server.received.append(got)
        body = json.dumps({"data": {"link": "http://127.0.0.1/i/%d.bmp" % self.server.count,
                                    "bytes": got}}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def bmp(path, width, height, noise):
    """A 24-bit BMP; noise fills it with random bytes (written in pieces), else one colour."""
    row = (width * 3 + 3) & ~3
    size = row * height
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + size, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, size, 2835, 2835, 0, 0))
        left = size
        while left:
            n = min(left, 1 << 22)
            f.write(os.urandom(n) if noise else b"\x40" * n)
            left -= n


def timed(cmd, env):
    """Wall seconds and peak resident kB of one run (GNU time); fails loudly."""
    t0 = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env, capture_output=True,
                         text=True)
    seconds = time.monotonic() - t0
    if run.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), run.stdout, run.stderr))
    return seconds, int(run.stderr.strip().splitlines()[-1]), run.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("--mb", type=int, default=200)
    ap.add_argument("--small", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin)
    work = tempfile.mkdtemp(prefix="dest-bench-")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config",
               XDG_DATA_HOME=work + "/data", XDG_RUNTIME_DIR=work + "/run",
               QT_QPA_PLATFORM="offscreen")
    os.makedirs(work + "/run", mode=0o700)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Sink)
    server.count = 0
    server.received = []
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/upload" % server.server_address[1]

    conf = work + "/config/VimbraUploader/VimbraUploader.conf"
    emu = subprocess.Popen([bin_dir + "/vimbra-hostemu", "--port", "0", "--store", work + "/store",
                            "--write-config", conf], stdout=subprocess.PIPE, text=True, env=env)
    for line in emu.stdout:
        if line.startswith("written to"):
            break
    # Pictures go out as they are (kept at their size, no lower quality for large files), so
    # both clients send the same bytes and only the upload is measured.
    with open(conf, "a") as f:
        f.write("[General]\nOptCheckNewVersion_Checked=false\nSizeOriginal_Checked=true\n"
                "Size800_Checked=false\nSize1200_Checked=false\nSize1600_Checked=false\n"
                "SizeResizeIf_Checked=false\nQLower_Checked=false\n")
    try:
        sxcu = work + "/bench.sxcu"
        with open(sxcu, "w") as f:
            json.dump({"Version": "15.0.0", "Name": "bench", "DestinationType": "ImageUploader",
                       "RequestMethod": "POST", "RequestURL": url, "Body": "MultipartFormData",
                       "FileFormName": "file", "URL": "{json:data.link}"}, f)
        subprocess.run([bin_dir + "/vimbra-upload", "--add-destination", sxcu], env=env,
                       check=True, capture_output=True)

        big = work + "/big.bmp"
        side = int((a.mb * 1000 * 1000 / 3) ** 0.5)
        bmp(big, side, side, noise=True)
        size_mb = os.path.getsize(big) / 1e6
        ours, curls = [], []
        for _ in range(a.rounds):
            for runs, cmd in ((ours, [bin_dir + "/vimbra-upload", "--host", "bench", big]),
                              (curls, ["curl", "-sS", "--fail", "-F", "file=@" + big, url])):
                before = len(server.received)
                runs.append(timed(cmd, env))
                # The whole picture reached the server, framed: nothing was skipped.
                got = server.received[before:]
                if len(got) != 1 or got[0] < os.path.getsize(big):
                    sys.exit("%s: the server received %s bytes for a %d-byte picture" %
                             (cmd[0], got, os.path.getsize(big)))
        os.unlink(big)

        small = []
        for i in range(a.small):
            path = "%s/small%03d.bmp" % (work, i)
            bmp(path, 32, 32, noise=False)
            small.append(path)
        dest_runs, host_runs = [], []
        for _ in range(a.rounds):
            dest_runs.append(timed([bin_dir + "/vimbra-upload", "--host", "bench"] + small, env)[0])
            host_runs.append(timed([bin_dir + "/vimbra-upload", "--host", "vimbra"] + small, env)[0])
    finally:
        emu.terminate()
        emu.wait()
        server.shutdown()

    def med(runs, i):
        return statistics.median(r[i] for r in runs)

    print("large picture:          %.1f MB, %d rounds alternating" % (size_mb, a.rounds))
    print("vimbra-upload --host:   %.0f MB/s, peak %.1f MB resident" %
          (size_mb / med(ours, 0), med(ours, 1) / 1024))
    print("curl -F:                %.0f MB/s, peak %.1f MB resident" %
          (size_mb / med(curls, 0), med(curls, 1) / 1024))
    print("throughput ours/curl:   %.2f" % (med(curls, 0) / med(ours, 0)))
    print("small pictures:         %d per run, %d rounds alternating" % (a.small, a.rounds))
    print("to the destination:     %.0f files/s (median %.2f s)" %
          (a.small / statistics.median(dest_runs), statistics.median(dest_runs)))
    print("to the Vimbra host:     %.0f files/s (median %.2f s)" %
          (a.small / statistics.median(host_runs), statistics.median(host_runs)))
    print("destination/host rate:  %.2f" %
          (statistics.median(host_runs) / statistics.median(dest_runs)))


if __name__ == "__main__":
    main()
