#!/usr/bin/env python3
"""Uploads a 50 MB and a 200 MB picture to the host emulator on loopback with
vimbra-upload-bench and with `curl -F` (the same form to the same endpoint), several times each,
and prints the median throughput and peak memory (max RSS) of both, and their ratios.

usage: bench/upload/run_upload_bench.py [BUILD_DIR] [--runs N] [--sizes 50,200]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def run_measured(cmd):
    """Runs cmd; gives (seconds, peak RSS in KiB, exit status)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.stderr.close()
    return elapsed, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="50,200")
    args = ap.parse_args()
    bindir = os.path.join(args.build, "bin")
    work = tempfile.mkdtemp(prefix="vimbra-upload-bench-")
    store = os.path.join(work, "store")
    os.makedirs(store)
    emu = subprocess.Popen([os.path.join(bindir, "vimbra-hostemu"), "--port", "0", "--store", store],
                           stdout=subprocess.PIPE, text=True)
    try:
        base = emu.stdout.readline().split()[-1]
        for line in iter(emu.stdout.readline, ""):
            if line.startswith("Hosts/DownloadPage"):
                break
        jar = os.path.join(work, "jar")
        print(f"emulator at {base}; {args.runs} runs per client and size; medians\n")
        print(f"{'size':>6} {'client':<8} {'MB/s':>8} {'peak RSS MiB':>13}")
        for mb in [int(s) for s in args.sizes.split(",")]:
            pic = os.path.join(work, f"pic{mb}.jpg")
            with open(pic, "wb") as f:
                for _ in range(mb):
                    f.write(os.urandom(1 << 20))
            size = mb << 20
            ours = [os.path.join(bindir, "vimbra-upload-bench"), "--base", base, "--host", "korvel", pic]
            curl = ["curl", "-s", "-f", "-o", "/dev/null", "-b", jar,
                    "-F", "uploadtype=on",
                    "-F", f"fileupload=@{pic};filename=pic{mb}.jpg_vimbrauploader;type=image/jpeg",
                    "-F", "url=", "-F", "email=", "-F", "MAX_FILE_SIZE=13145728",
                    "-F", f"refer={base}/korvel/", "-F", "brand=", "-F", "optimage=resample",
                    "-F", "optsize=resample", "-F", "rembar=0", f"{base}/korvel/upload/"]
            results = {"vimbra": [], "curl": []}
            for _ in range(args.runs):
                for name, cmd in (("vimbra", ours), ("curl", curl)):
                    if name == "curl":  # the session cookie of the home page, as our client gets it
                        subprocess.run(["curl", "-s", "-o", "/dev/null", "-c", jar, f"{base}/korvel"],
                                       check=True)
                    secs, rss, code = run_measured(cmd)
                    if code != 0:
                        raise SystemExit(f"{name} failed with status {code}")
                    results[name].append((size / secs / 1e6, rss / 1024))
                    for f in os.listdir(store):
                        os.remove(os.path.join(store, f))
            med = {n: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r))
                   for n, r in results.items()}
            for n in ("vimbra", "curl"):
                print(f"{mb:>4}MB {n:<8} {med[n][0]:>8.1f} {med[n][1]:>13.1f}")
            print(f"{mb:>4}MB ratio    throughput {med['vimbra'][0] / med['curl'][0]:.2f}, "
                  f"peak memory {med['vimbra'][1] / med['curl'][1]:.2f}\n")
            os.remove(pic)
    finally:
        emu.terminate()
        emu.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
