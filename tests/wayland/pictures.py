#!/usr/bin/python3
"""Pictures for the Wayland tests.

  pictures.py pattern OUT.png WIDTH HEIGHT     a picture whose every pixel differs from its
                                               neighbours
  pictures.py fill OUT.png WIDTH HEIGHT RRGGBB one colour
  pictures.py same STORED EXPECTED [X Y W H]   exit status 0 when STORED equals EXPECTED (or the
                                               rectangle of it) pixel for pixel, else prints the
                                               first difference
  pictures.py part STORED X Y EXPECTED      exit status 0 when the rectangle of STORED at X,Y
                                               the size of EXPECTED equals it pixel for pixel
  pictures.py find STORED EXPECTED          "X Y" where EXPECTED shows whole in STORED; exit
                                               status 1 when nowhere
  pictures.py digest PICTURE X Y W H           a digest of the rectangle's pixels
  pictures.py size PICTURE                     WIDTHxHEIGHT
  pictures.py colour PICTURE X Y               the pixel's colour as RRGGBB
"""
import hashlib
import sys

from PIL import Image


def pattern(out, width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 5 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF)
                   for y in range(height) for x in range(width)])
    image.save(out)


def same(stored, expected, box=None):
    got = Image.open(stored).convert("RGB")
    want = Image.open(expected).convert("RGB")
    if box:
        x, y, w, h = box
        want = want.crop((x, y, x + w, y + h))
    if got.size != want.size:
        sys.exit("%s is %dx%d, expected %dx%d" % (stored, *got.size, *want.size))
    if got.tobytes() == want.tobytes():
        return
    for y in range(got.height):
        for x in range(got.width):
            if got.getpixel((x, y)) != want.getpixel((x, y)):
                sys.exit("%s differs at %d,%d: %02x%02x%02x, expected %02x%02x%02x" %
                         (stored, x, y, *got.getpixel((x, y)), *want.getpixel((x, y))))


def part(stored, x, y, expected):
    got = Image.open(stored).convert("RGB")
    want = Image.open(expected).convert("RGB")
    if x + want.width > got.width or y + want.height > got.height:
        sys.exit("%s is %dx%d: no %dx%d at %d,%d in it" % (stored, *got.size, *want.size, x, y))
    cropped = got.crop((x, y, x + want.width, y + want.height))
    if cropped.tobytes() != want.tobytes():
        bad = next((i, j) for j in range(want.height) for i in range(want.width)
                   if cropped.getpixel((i, j)) != want.getpixel((i, j)))
        sys.exit("%s differs at %d,%d: %02x%02x%02x, expected %02x%02x%02x" %
                 (stored, x + bad[0], y + bad[1], *cropped.getpixel(bad), *want.getpixel(bad)))


def find(stored, expected):
    got = Image.open(stored).convert("RGB")
    want = Image.open(expected).convert("RGB")
    row = want.width * 3
    first = want.tobytes()[:row]
    data = got.tobytes()
    for y in range(got.height - want.height + 1):
        line = data[y * got.width * 3:(y + 1) * got.width * 3]
        x = line.find(first)
        while x >= 0:
            if x % 3 == 0 and got.crop((x // 3, y, x // 3 + want.width, y + want.height)).tobytes() == want.tobytes():
                print(x // 3, y)
                return
            x = line.find(first, x + 1)
    sys.exit(1)


def main(args):
    if args[:1] == ["pattern"] and len(args) == 4:
        pattern(args[1], int(args[2]), int(args[3]))
    elif args[:1] == ["fill"] and len(args) == 5:
        Image.new("RGB", (int(args[2]), int(args[3])), "#" + args[4]).save(args[1])
    elif args[:1] == ["same"] and len(args) in (3, 7):
        same(args[1], args[2], tuple(map(int, args[3:])) if len(args) == 7 else None)
    elif args[:1] == ["part"] and len(args) == 5:
        part(args[1], int(args[2]), int(args[3]), args[4])
    elif args[:1] == ["find"] and len(args) == 3:
        find(args[1], args[2])
    elif args[:1] == ["digest"] and len(args) == 6:
        x, y, w, h = map(int, args[2:])
        print(hashlib.sha1(Image.open(args[1]).convert("RGB").crop((x, y, x + w, y + h)).tobytes()).hexdigest())
    elif args[:1] == ["size"] and len(args) == 2:
        print("%dx%d" % Image.open(args[1]).size)
    elif args[:1] == ["colour"] and len(args) == 4:
        print("%02x%02x%02x" % Image.open(args[1]).convert("RGB").getpixel((int(args[2]), int(args[3]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
