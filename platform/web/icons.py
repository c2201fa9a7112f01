#!/usr/bin/python3
"""Makes the page's icons from the program's own: the 32x32 16-colour icon
of the exe (ICO_FILE, assets/icon.ico) scaled up by whole numbers with
sharp pixels, as indexed PNG files in OUT_DIR:

  icon-192.png  6 times, for the web manifest and browsers' tabs
  icon-512.png  16 times, for the web manifest (splash screens, installs)
  icon-180.png  5 times on a 180x180 square of the icon's own backdrop
                colour, opaque (a phone's home screen rounds it itself)

The icon's transparent corners stay transparent in the first two.

Usage (the web build runs it):
  icons.py ICO_FILE OUT_DIR
"""
import os
import struct
import sys

import png_file

Size = 32
# (file, picture size, scale, opaque on the backdrop)
Icons = (("icon-180.png", 180, 5, True), ("icon-192.png", 192, 6, False), ("icon-512.png", 512, 16, False))
Backdrop = 1  # the icon's background colour, around its lettering


def read_icon(data):
    """The first image of an .ico: (rows of 32 indices, 16 red/green/blue
    entries, rows of 32 transparency flags), or a reason it cannot be read."""
    if len(data) < 22:
        return "not an icon file"
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1 or count < 1:
        return "not an icon file"
    size, offset = struct.unpack("<II", data[14:22])
    if offset > len(data) or size > len(data) - offset or size < 40:
        return "the image lies outside the file"
    image = data[offset : offset + size]
    header, width, height, _, bits, compression = struct.unpack("<IiiHHI", image[:20])
    if width != Size or height != 2 * Size or bits != 4 or compression != 0 or header < 40:
        return "not a 32x32 16-colour image"
    palette_at = header
    pixels_at = palette_at + 16 * 4
    mask_at = pixels_at + Size * Size // 2
    if mask_at + 4 * Size > len(image):
        return "the image is cut short"
    palette = []
    for i in range(16):
        blue, green, red = image[palette_at + 4 * i : palette_at + 4 * i + 3]
        palette += [red, green, blue]
    rows, clear = [], []
    for y in range(Size):
        stored = Size - 1 - y  # rows are kept from the bottom up
        row = image[pixels_at + stored * 16 : pixels_at + stored * 16 + 16]
        mask = image[mask_at + stored * 4 : mask_at + stored * 4 + 4]
        rows.append([row[x // 2] >> 4 if x % 2 == 0 else row[x // 2] & 15 for x in range(Size)])
        clear.append([(mask[x // 8] >> (7 - x % 8)) & 1 == 1 for x in range(Size)])
    return rows, palette, clear


def icon_png(icon, side, scale, opaque):
    rows, palette, clear = icon
    # Index 16 is the transparent one, kept after the icon's own 16.
    blank = Backdrop if opaque else 16
    margin = (side - Size * scale) // 2
    out = []
    for y in range(side):
        source = (y - margin) // scale
        line = bytearray([blank]) * side
        if 0 <= y - margin < Size * scale:
            for x in range(Size):
                index = blank if clear[source][x] else rows[source][x]
                line[margin + x * scale : margin + (x + 1) * scale] = bytes([index]) * scale
        out.append(bytes(line))
    if opaque:
        return png_file.indexed(side, side, out, palette)
    return png_file.indexed(side, side, out, palette + [0, 0, 0], [255] * 16 + [0])


def main(argv):
    if argv[1:2] == ["--help"]:
        print(__doc__.strip())
        return 0
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as source:
            data = source.read()
    except OSError as error:
        print("icons: cannot read %s: %s" % (argv[1], error.strerror), file=sys.stderr)
        return 1
    icon = read_icon(data)
    if isinstance(icon, str):
        print("icons: %s: %s" % (argv[1], icon), file=sys.stderr)
        return 1
    for name, side, scale, opaque in Icons:
        if not png_file.write(os.path.join(argv[2], name), icon_png(icon, side, scale, opaque), "icons"):
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
