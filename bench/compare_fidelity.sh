#!/usr/bin/env bash
# Whole-process comparison of picture preparation between two builds of vimbra-upload (say the
# one before a change and the one after), on the same synthetic pictures, runs interleaved so
# that load on the machine falls on both alike. Prints the median of each and their ratio. The
# upright 3000 x 4000 picture is what the turned one becomes: "after" of the two tells what the
# turn itself costs.
#   bench/compare_fidelity.sh BEFORE/vimbra-upload AFTER/vimbra-upload MAKE_PICTURES [runs]
# MAKE_PICTURES is bench_make_pictures from a build with VIMBRA_BUILD_BENCH on. Needs python3.
set -euo pipefail
before="$(realpath "$1")"
after="$(realpath "$2")"
make_pictures="$(realpath "$3")"
runs="${4:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/cfg" "$work/cfg/VimbraUploader" "$work/pictures"
echo "Making the pictures..."
"$make_pictures" "$work/pictures"
ls -l "$work/pictures"

python3 - "$before" "$after" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
before, after, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = dict(os.environ, XDG_CONFIG_HOME=f"{work}/cfg", XDG_RUNTIME_DIR=f"{work}/run")

def prefs(width, quality):
    radios = {k: "false" for k in ("SizeOriginal", "Size800", "Size1200", "Size1600",
                                    "QPNG", "QJpeg100", "QJpeg85")}
    radios[width] = radios[quality] = "true"
    with open(f"{work}/cfg/VimbraUploader/VimbraUploader.conf", "w") as f:
        f.write("[General]\n")
        for k, v in radios.items():
            f.write(f"{k}_Checked={v}\n")
        f.write("QLower_Checked=false\n")

def once(binary, picture):
    start = time.perf_counter()
    out = subprocess.run([binary, "--prepare-only", "--force", picture], env=env,
                         capture_output=True, text=True, check=True).stdout.strip()
    elapsed = time.perf_counter() - start
    for line in out.splitlines():
        if os.path.isfile(line):
            os.remove(line)
            os.rmdir(os.path.dirname(line))
    return elapsed

cases = [("4000x3000 JPEG -> 1600 PNG", "photo.jpg", "Size1600", "QPNG"),
         ("4000x3000 JPEG -> 1600 JPEG 85", "photo.jpg", "Size1600", "QJpeg85"),
         ("4000x3000 JPEG tag 6 -> 1600 PNG", "photo-turned.jpg", "Size1600", "QPNG"),
         ("4000x3000 JPEG tag 6 -> 1600 JPEG 85", "photo-turned.jpg", "Size1600", "QJpeg85"),
         ("4000x3000 JPEG tag 6 -> full JPEG 85", "photo-turned.jpg", "SizeOriginal", "QJpeg85"),
         ("3000x4000 JPEG upright -> 1600 PNG", "photo-upright.jpg", "Size1600", "QPNG"),
         ("3000x4000 JPEG upright -> 1600 JPEG 85", "photo-upright.jpg", "Size1600", "QJpeg85"),
         ("3000x4000 JPEG upright -> full JPEG 85", "photo-upright.jpg", "SizeOriginal", "QJpeg85"),
         ("3840x2160 BMP -> full PNG", "screen.bmp", "SizeOriginal", "QPNG"),
         ("3840x2160 RGBA PNG -> full PNG", "logo.png", "SizeOriginal", "QPNG")]
print(f"\n{'case':40} {'before':>8} {'after':>8} {'after/before':>12}")
for title, picture, width, quality in cases:
    prefs(width, quality)
    path = f"{work}/pictures/{picture}"
    once(before, path), once(after, path)  # warm-up
    times = {before: [], after: []}
    for _ in range(runs):
        for binary in (before, after):
            times[binary].append(once(binary, path))
    b, a = statistics.median(times[before]), statistics.median(times[after])
    print(f"{title:40} {b:7.3f}s {a:7.3f}s {a / b:12.3f}", flush=True)
PY
