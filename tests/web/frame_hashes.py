#!/usr/bin/python3
"""Reads RGB24 frames of WIDTH x HEIGHT from standard input (the headless
runner's --rgb output) and prints a hash of each frame, one per line, in
order: the SHA-1 (the browser test compares the canvas with this set), or
with --crc the CRC-32 as a decimal number (the page's frame-by-frame record
hashes each canvas read that way). With --late-palette the input is the
runner's --raw output (each frame's palette indices, then its 768 palette
bytes) and the CRC-32 is of each frame's pixels shown through the palette of
the frame after: what a presenter that does not pair a frame with its own
palette shows.

Usage (tests/web/run.sh runs it):
  frame_hashes.py [--crc | --late-palette] WIDTH HEIGHT < frames
"""
import hashlib
import sys
import zlib

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)


def late_palette(width, height, source):
    pixels = width * height
    previous = None
    while True:
        frame = source.read(pixels + 768)
        if len(frame) < pixels + 768:
            return 0
        palette = frame[pixels:]
        if previous is not None:
            rgb = bytearray(pixels * 3)
            for channel in range(3):
                rgb[channel::3] = previous.translate(bytes(palette[channel::3]))
            print(zlib.crc32(rgb))
        previous = frame[:pixels]


def main(argv):
    mode = argv[1] if len(argv) > 1 and argv[1] in ("--crc", "--late-palette") else None
    crc = mode is not None
    if mode:
        argv = argv[:1] + argv[2:]
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 0 if len(argv) == 2 and argv[1] in ("-h", "--help") else 2
    source = sys.stdin.buffer
    if mode == "--late-palette":
        return late_palette(int(argv[1]), int(argv[2]), source)
    size = int(argv[1]) * int(argv[2]) * 3
    while True:
        frame = source.read(size)
        if len(frame) < size:
            return 0
        print(zlib.crc32(frame) if crc else hashlib.sha1(frame).hexdigest())


if __name__ == "__main__":
    sys.exit(main(sys.argv))
