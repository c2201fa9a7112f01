#!/usr/bin/python3
"""Compares the sound captured from the program under Wine with a headless
render of the same program.

Usage (the Wine tests run it):
  sound_check.py CAPTURE.raw [RENDER.wav]

CAPTURE is 16-bit mono 44100 Hz little-endian PCM as the sound server played
it. Prints "samples loud" for the capture and, with RENDER, the correlation
of the two loudness envelopes (10 ms blocks) at the best offset within the
first second. Exit code 0 when the capture is not silence and (with RENDER)
the envelopes correlate by at least 0.55.
"""
import array
import math
import sys
import wave

if __name__ == "__main__" and sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

Rate = 44100
Block = Rate // 100  # 10 ms
Quiet = 256  # sample magnitude below which a sample counts as quiet
Compared = 400  # blocks compared: 4 seconds
MaxLag = 100  # blocks: the program starts up to a second into the capture


def samples(raw):
    data = array.array("h")
    data.frombytes(raw[: len(raw) // 2 * 2])
    if sys.byteorder != "little":
        data.byteswap()
    return data


def envelope(data):
    out = []
    for start in range(0, len(data) - Block + 1, Block):
        chunk = data[start : start + Block]
        out.append(math.sqrt(sum(s * s for s in chunk) / Block))
    return out


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / math.sqrt(va * vb)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    capture = samples(open(argv[1], "rb").read())
    loud = sum(1 for s in capture if abs(s) > Quiet)
    print("capture: %d samples, %d loud" % (len(capture), loud))
    if len(capture) < Rate or loud < Rate // 10:
        return 1
    if len(argv) < 3:
        return 0
    with wave.open(argv[2], "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, Rate):
            print("render: not 16-bit mono at 44100 Hz")
            return 1
        render = samples(w.readframes(w.getnframes()))
    # The capture begins before the program starts: skip its leading quiet.
    first = next(i for i, s in enumerate(capture) if abs(s) > Quiet)
    heard = envelope(capture[max(0, first - Block) :])
    made = envelope(render)
    best = max(
        (correlation(heard[lag : lag + Compared], made[:Compared]), lag)
        for lag in range(0, MaxLag)
    )
    print("envelopes: correlation %.2f at %d ms" % (best[0], best[1] * 10))
    return 0 if best[0] >= 0.55 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
