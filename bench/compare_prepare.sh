#!/usr/bin/env bash
# Whole-process comparison of picture preparation: vimbra-upload --prepare-only --force against
# ImageMagick (one thread) and libvips on the same synthetic pictures, side by side in one run.
#   bench/compare_prepare.sh [path/to/vimbra-upload] [runs]
# Needs: hyperfine, convert (ImageMagick), vips, python3, /usr/bin/time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ours="${1:-$here/../build/bin/vimbra-upload}"
runs="${2:-7}"
ours="$(realpath "$ours")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -m 700 run cfg cfg/VimbraUploader out
export VIPS_CONCURRENCY=1 # one thread each, as convert -limit thread 1

echo "Making the pictures (synthetic gradient and noise)..."
convert -size 4000x3000 gradient:navy-orange -attenuate 0.25 +noise Gaussian \
    -quality 92 -sampling-factor 2x2 photo.jpg
convert -size 3840x2160 gradient:white-steelblue -attenuate 0.15 +noise Gaussian \
    -type truecolor BMP3:screen.bmp
ls -l photo.jpg screen.bmp

# Preferences for one case: the width radio button and the quality radio button; no fallback.
prefs() {
    cat > cfg/VimbraUploader/VimbraUploader.conf <<CONF
[General]
SizeOriginal_Checked=$([ "$1" = SizeOriginal ] && echo true || echo false)
Size800_Checked=false
Size1200_Checked=false
Size1600_Checked=$([ "$1" = Size1600 ] && echo true || echo false)
QPNG_Checked=$([ "$2" = QPNG ] && echo true || echo false)
QJpeg100_Checked=false
QJpeg85_Checked=$([ "$2" = QJpeg85 ] && echo true || echo false)
QLower_Checked=false
CONF
}
ourcmd() { echo "env XDG_CONFIG_HOME=$work/cfg XDG_RUNTIME_DIR=$work/run $ours --prepare-only --force $1"; }

# PNG written alike by all three: zlib level 7, row filter Sub.
run_case() { # name, prefs width, prefs quality, input, convert args, vips command
    local name="$1"
    prefs "$2" "$3"
    hyperfine --style basic --runs "$runs" --warmup 1 --export-json "$name.json" \
        -n ours "$(ourcmd "$4")" \
        -n imagemagick "convert -limit thread 1 $4 $5" \
        -n vips "$6" >"$name.log"
}
run_case jpeg-png Size1600 QPNG photo.jpg "-filter Mitchell -resize 1600x -quality 71 out/a.png" \
    "vips resize photo.jpg out/b.png[compression=7,filter=sub] 0.4 --kernel mitchell"
run_case jpeg-jpeg85 Size1600 QJpeg85 photo.jpg "-filter Mitchell -resize 1600x -quality 85 out/a.jpg" \
    "vips resize photo.jpg out/b.jpg[Q=85] 0.4 --kernel mitchell"
run_case bmp-png SizeOriginal QPNG screen.bmp "-quality 71 out/c.png" \
    "vips copy screen.bmp out/d.png[compression=7,filter=sub]"

prefs Size1600 QPNG
peak_ours=$( { /usr/bin/time -v $(ourcmd photo.jpg) >/dev/null; } 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
peak_im=$( { /usr/bin/time -v convert -limit thread 1 photo.jpg -filter Mitchell -resize 1600x -quality 71 out/a.png; } 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')
peak_vips=$( { /usr/bin/time -v vips resize photo.jpg "out/b.png[compression=7,filter=sub]" 0.4 --kernel mitchell; } 2>&1 | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}')

python3 - "$peak_ours" "$peak_im" "$peak_vips" <<'PY'
import json, sys
cases = [("jpeg-png", "4000x3000 JPEG -> 1600-wide Mitchell PNG", 0.5, True),
         ("jpeg-jpeg85", "4000x3000 JPEG -> 1600-wide JPEG 85", 1 / 3, False),
         ("bmp-png", "3840x2160 BMP -> full-size PNG", 0.5, False)]
print()
print(f"{'case':44} {'ours':>8} {'IM':>8} {'vips':>8} {'ours/IM':>8} {'ours/vips':>9}  goal")
for key, title, goal, vs_vips in cases:
    res = {r["command"]: r for r in json.load(open(f"{key}.json"))["results"]}
    med = {k: sorted(v["times"])[len(v["times"]) // 2] for k, v in res.items()}
    r_im = med["ours"] / med["imagemagick"]
    r_vips = med["ours"] / med["vips"]
    ok = r_im <= goal and (not vs_vips or r_vips < 1)
    goal_text = f"<= {goal:.2f} x IM" + (" and < vips" if vs_vips else "")
    print(f"{title:44} {med['ours']:7.3f}s {med['imagemagick']:7.3f}s {med['vips']:7.3f}s "
          f"{r_im:8.2f} {r_vips:9.2f}  {goal_text}: {'met' if ok else 'MISSED'}")
ours, im, vips = (int(x) / 1024 for x in sys.argv[1:4])
print(f"\nPeak memory, case 1 (max RSS): ours {ours:.1f} MB, ImageMagick {im:.1f} MB, "
      f"vips {vips:.1f} MB; goal < 48 MB: {'met' if ours < 48 else 'MISSED'}")
PY
