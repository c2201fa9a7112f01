"""Checks on screenshots of the native intro against frames of the headless run.

Usage (tests/sdl/run.sh runs it):
  picture_check.py logo SHOT.png HEADLESS.png MODEWIDTH
      the logo rows of the screenshot have the headless frame's colours
  picture_check.py bars SHOT.png BEFORE.png HEADLESS_BARS.png MODEWIDTH
      the status line and ticker rows show the bars' colours (and did not before)
  picture_check.py sound CAPTURE.raw HEADLESS.wav
      the captured sound is the module's music, sample for sample
  picture_check.py frames SHOWN.rgb HEADLESS.rgb WIDTH HEIGHT SCRIPT SHOWN.txt
      every picture the native run presented (its recording; SHOWN.txt has
      the program frame of each) is the headless frame of that number, pixel
      for pixel, across the fade-in and the Esc fade of SCRIPT (the run's
      recorded input, replayed headless); at most a few frames left out

Exits 0 when the check holds, 1 otherwise, and says what it found.
"""
import sys
import wave

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

from PIL import Image  # noqa: E402

IMAGE_WIDTH, IMAGE_HEIGHT = 320, 240
LOGO_ROWS = range(0, 52)  # the title logo and its stars
MATCH_NEEDED = 0.98  # share of pixels that must agree


def placement(screen, mode_width):
    """Where the 320x240 picture sits: the mode scaled by the largest whole
    number that fits the screen, centred; each picture pixel covers step
    screen pixels across and down."""
    width, height = screen.size
    mode_height = mode_width * 3 // 4
    scale = max(1, min(width // mode_width, height // mode_height))
    left = (width - mode_width * scale) // 2
    top = (height - mode_height * scale) // 2
    step = scale * mode_width // IMAGE_WIDTH
    return left, top, step


def sample(screen, mode_width, x, y):
    left, top, step = placement(screen, mode_width)
    return screen.getpixel((left + x * step + step // 2, top + y * step + step // 2))[:3]


def check_logo(shot_path, headless_path, mode_width):
    shot = Image.open(shot_path).convert("RGB")
    frame = Image.open(headless_path).convert("RGB")
    total = same = 0
    for y in LOGO_ROWS:
        for x in range(IMAGE_WIDTH):
            total += 1
            same += sample(shot, mode_width, x, y) == frame.getpixel((x, y))
    share = same / total
    print(f"logo rows: {same} of {total} pixels as in the headless frame ({share:.1%})")
    # The border around the picture is black.
    left, top, _ = placement(shot, mode_width)
    if left > 0 or top > 0:
        corner = shot.getpixel((0, 0))[:3]
        print(f"border pixel {corner}")
        if corner != (0, 0, 0):
            return False
    return share >= MATCH_NEEDED


def bar_rows(frame, colours):
    """Rows of the headless frame that are all paper or ink: the bars."""
    rows = []
    for y in range(IMAGE_HEIGHT):
        if all(frame.getpixel((x, y)) in colours for x in range(IMAGE_WIDTH)):
            rows.append(y)
    return rows


def check_bars(shot_path, before_path, headless_path, mode_width):
    indexed = Image.open(headless_path)
    palette = indexed.getpalette()
    paper = tuple(palette[3:6])  # index 1: the bars and the clear font pixels
    ink = tuple(palette[255 * 3:255 * 3 + 3])  # index 255: the font's set pixels
    frame = indexed.convert("RGB")
    colours = {paper, ink}
    rows = bar_rows(frame, colours)
    if not rows:
        print("the headless frame shows no bars")
        return False

    def share(path):
        shot = Image.open(path).convert("RGB")
        hits = sum(sample(shot, mode_width, x, y) in colours for y in rows for x in range(IMAGE_WIDTH))
        return hits / (len(rows) * IMAGE_WIDTH)

    shown, before = share(shot_path), share(before_path)
    print(f"bar rows {rows[0]}..{rows[-1]} ({len(rows)} rows): {shown:.1%} bar colours after Space, "
          f"{before:.1%} before")
    return shown >= MATCH_NEEDED and before < 0.5


def check_sound(capture_path, headless_path):
    with open(capture_path, "rb") as f:
        captured = f.read()
    with wave.open(headless_path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            print("headless capture is not 16-bit mono")
            return False
        rate = w.getframerate()
        reference = w.readframes(w.getnframes())
    samples = len(captured) // 2
    loud = sum(1 for i in range(0, len(captured) - 1, 2)
               if abs(int.from_bytes(captured[i:i + 2], "little", signed=True)) > 256)
    print(f"captured {samples} samples ({samples / rate:.1f} s), {loud} of them above 256")
    # A stretch of the music two seconds in, long enough to be unmistakable.
    start = rate * 2
    piece = reference[start:start + 2 * 4096]
    if len(piece) < 2 * 4096 or piece.count(0) == len(piece):
        print("the headless capture has no music to look for")
        return False
    at = captured.find(piece)
    while at >= 0 and at % 2 != 0:
        at = captured.find(piece, at + 1)
    if at < 0:
        print("the music of the headless run was not found in the capture")
        return False
    print(f"the headless run's music found in the capture at sample {at // 2}")
    return True


FADE_IN_FRAMES = 280  # the palette fades in over the first 4.5 s


# A host refresh that comes late (a loaded machine) leaves a frame out of
# what the window showed, as a slower monitor would; a handful is allowed.
MAX_SKIPPED = 3


def check_frames(shown_path, headless_path, width, height, script_path, numbers_path):
    size = width * height * 3
    with open(shown_path, "rb") as f:
        shown = f.read()
    with open(headless_path, "rb") as f:
        reference = f.read()
    with open(script_path) as f:
        events = [line.split() for line in f if line.strip()]
    with open(numbers_path) as f:
        numbers = [int(line.split()[0]) for line in f if line.strip()]
    escs = [int(frame) for frame, event in events if event == "key:0x1B"]
    count, ref_count = len(shown) // size, len(reference) // size
    print(f"{count} pictures shown, {ref_count} headless frames; input {events}")
    if not escs or escs[0] <= FADE_IN_FRAMES:
        print("the recording has no Esc after the fade-in")
        return False
    if len(numbers) != count or any(b <= a for a, b in zip(numbers, numbers[1:])) or (numbers and numbers[0] < 1):
        print(f"the recording's frame numbers do not match its {count} pictures in order")
        return False
    # The last frame the program unlocks is never presented: it ends first.
    last = numbers[-1] if numbers else 0
    if last < escs[0] + 2 or last + 1 < ref_count or last > ref_count:
        print(f"the recording does not cover the run to its end (frame {last} against {ref_count})")
        return False
    skipped = sorted(set(range(1, last + 1)) - set(numbers))
    if len(skipped) > MAX_SKIPPED:
        print(f"{len(skipped)} frames never reached the window: {skipped[:20]}")
        return False
    for i, frame in enumerate(numbers):
        a, b = shown[i * size:(i + 1) * size], reference[(frame - 1) * size:frame * size]
        if a != b:
            wrong = sum(1 for k in range(0, size, 3) if a[k:k + 3] != b[k:k + 3])
            at = next(k for k in range(0, size, 3) if a[k:k + 3] != b[k:k + 3]) // 3
            print(f"frame {frame}: {wrong} pixels differ, the first at ({at % width}, {at // width}): "
                  f"shown {tuple(a[at * 3:at * 3 + 3])}, headless {tuple(b[at * 3:at * 3 + 3])}")
            return False
    fade = ref_count - escs[0]
    late = f"; {len(skipped)} left out by late refreshes: {skipped}" if skipped else ""
    print(f"frames 1..{last} shown as headless captured them: the fade-in, the Esc at frame {escs[0]} "
          f"and {fade} frames of its fade{late}")
    return True


def main(argv):
    kind = argv[1] if len(argv) > 1 else ""
    if kind == "logo" and len(argv) == 5:
        return check_logo(argv[2], argv[3], int(argv[4]))
    if kind == "bars" and len(argv) == 6:
        return check_bars(argv[2], argv[3], argv[4], int(argv[5]))
    if kind == "frames" and len(argv) == 8:
        return check_frames(argv[2], argv[3], int(argv[4]), int(argv[5]), argv[6], argv[7])
    if kind == "sound" and len(argv) == 4:
        return check_sound(argv[2], argv[3])
    print(__doc__)
    return False


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
