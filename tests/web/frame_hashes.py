#!/usr/bin/python3
"""Reads RGB24 frames of WIDTH x HEIGHT from standard input (the headless
runner's --rgb output) and prints the SHA-1 of each frame, one per line, in
order. The browser test compares the canvas with this set.

  frame_hashes.py WIDTH HEIGHT < frames.rgb
"""
import hashlib
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    size = int(argv[1]) * int(argv[2]) * 3
    source = sys.stdin.buffer
    while True:
        frame = source.read(size)
        if len(frame) < size:
            return 0
        print(hashlib.sha1(frame).hexdigest())


if __name__ == "__main__":
    sys.exit(main(sys.argv))
