#!/usr/bin/python3
"""Counts the loud samples in the first BYTES bytes of a capture (16-bit
mono little-endian PCM): exit code 0 when there are none.

Usage (tests/web/run.sh runs it):
  silence_check.py CAPTURE.raw BYTES
"""
import array
import sys

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

Quiet = 256  # the same threshold as the sound comparison


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as capture:
        raw = capture.read(int(argv[2]) // 2 * 2)
    data = array.array("h")
    data.frombytes(raw)
    if sys.byteorder != "little":
        data.byteswap()
    loud = sum(1 for s in data if abs(s) > Quiet)
    print("silent part: %d samples, %d loud" % (len(data), loud))
    return 0 if loud == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
