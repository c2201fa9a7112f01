#!/usr/bin/python3
"""Makes the page's link preview: one frame of the headless runner, scaled
up three times with sharp pixels onto a 1200x630 picture (the frame's
bottom rows, checkerboard floor, are what does not fit), as a PNG.

Usage (the web build runs it):
  preview.py VEXMOOR_HEADLESS OUT.png

Link previews fetch this picture; the page itself never does.
"""
import subprocess
import sys

import png_file

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

Frame = 900  # the logo over the floor, a page of text standing
Width, Height = 320, 240
Scale = 3
OutWidth, OutHeight = 1200, 630


def main(argv):
    if len(argv) != 3 or argv[1] in ("-h", "--help"):
        print(__doc__, file=sys.stderr)
        return 0 if len(argv) == 2 else 2
    size = Width * Height * 3
    run = subprocess.run([argv[1], "--frames", str(Frame), "--rgb", "-", "--", "-nos"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if len(run.stdout) < size * Frame:
        print("preview: the headless runner gave %d bytes, not %d frames" % (len(run.stdout), Frame), file=sys.stderr)
        return 1
    frame = run.stdout[size * (Frame - 1) : size * Frame]
    left = (OutWidth - Width * Scale) // 2
    black = b"\0\0\0"
    rows = []
    for y in range(OutHeight):
        source = frame[(y // Scale) * Width * 3 : (y // Scale + 1) * Width * 3]
        wide = b"".join(source[x * 3 : x * 3 + 3] * Scale for x in range(Width))
        rows.append(black * left + wide + black * (OutWidth - left - Width * Scale))
    if not png_file.write(argv[2], png_file.rgb(OutWidth, OutHeight, rows), "preview"):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
