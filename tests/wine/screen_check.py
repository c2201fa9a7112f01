#!/usr/bin/python3
"""Checks on screenshots of the program under Wine.

Usage (the Wine tests run it):
  screen_check.py mode SHOT
      Prints what the screenshot shows: "640" when the whole screen is the
      picture doubled into 2x2 blocks (the 640x480 mode), "320" when the
      picture sits in the top-left 320x240 and the rest of the screen is one
      colour (the 320x240 mode inside a 640x480 desktop), "black" when the
      picture is still all black, "other" otherwise.

  screen_check.py match SHOT MODE < RAW
      Reads presented frames of a headless run (320x240 palette indices
      followed by 768 palette bytes each) from standard input and prints the
      number (from 1) of the first frame whose colours equal the picture in
      SHOT (MODE 640: halved first), or "none". Exit code 0 on a match.
"""
import sys

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

from PIL import Image  # noqa: E402

Width, Height = 320, 240
FrameBytes = Width * Height
PaletteBytes = 768


def rgb_planes(image):
    r, g, b = image.convert("RGB").split()
    return r.tobytes(), g.tobytes(), b.tobytes()


def is_doubled(image):
    """Every 2x2 block of the image holds one colour."""
    w, h = image.size
    if w % 2 or h % 2:
        return False
    top_left = image.crop((0, 0, w, h)).resize((w // 2, h // 2), Image.NEAREST)
    return top_left.resize((w, h), Image.NEAREST).tobytes() == image.tobytes()


def colours(image, most=16):
    """How many colours the image has, up to most (most + 1: more)."""
    found = image.getcolors(maxcolors=most)
    return most + 1 if found is None else len(found)


def one_colour(image):
    return colours(image, 1) == 1


def picture(shot, mode):
    """The program's 320x240 picture in the screenshot."""
    if mode == "640":
        return shot.crop((0, 0, 640, 480)).resize((Width, Height), Image.NEAREST)
    return shot.crop((0, 0, Width, Height))


def classify(shot):
    shot = shot.convert("RGB")
    w, h = shot.size
    if (w, h) != (640, 480):
        return "other"
    if one_colour(shot) and shot.getpixel((0, 0)) == (0, 0, 0):
        return "black"
    top_left = shot.crop((0, 0, Width, Height))
    rest = [shot.crop((Width, 0, w, h)), shot.crop((0, Height, Width, h))]
    rest_uniform = all(one_colour(r) for r in rest) and (
        rest[0].getpixel((0, 0)) == rest[1].getpixel((0, 0)))
    # A 320x240 picture that happens to be doubled everywhere is not
    # expected: the floor's edges and the text are drawn at full detail.
    if rest_uniform and not one_colour(top_left) and not is_doubled(top_left):
        return "320"
    # Wine's desktop being resized shows two flat areas, also "doubled": the
    # picture has more colours than that.
    if is_doubled(shot) and colours(shot) > 2:
        return "640"
    return "other"


def match(shot, mode, stream):
    target = rgb_planes(picture(shot.convert("RGB"), mode))
    number = 0
    while True:
        pixels = stream.read(FrameBytes)
        palette = stream.read(PaletteBytes)
        if len(pixels) < FrameBytes or len(palette) < PaletteBytes:
            return 0
        number += 1
        tables = [bytes(palette[3 * i + c] for i in range(256)) for c in range(3)]
        if all(pixels.translate(tables[c]) == target[c] for c in range(3)):
            return number


def main(argv):
    if len(argv) >= 3 and argv[1] == "mode":
        print(classify(Image.open(argv[2])))
        return 0
    if len(argv) >= 4 and argv[1] == "match":
        found = match(Image.open(argv[2]), argv[3], sys.stdin.buffer)
        print(found if found else "none")
        return 0 if found else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
