#!/usr/bin/python3
"""Checks that a capture plays a headless render without a gap: after the
two are aligned once (loudness envelopes of 10 ms blocks, as sound_check.py
does), every second of the first SECONDS must match the render at that same
offset. A gap, however short, delays everything after it, so a later second
matches best at another offset, or not at all.

Usage (tests/web/run.sh runs it):
  gap_check.py CAPTURE.raw RENDER.wav SECONDS

CAPTURE is 16-bit mono 44100 Hz little-endian PCM. Exit code 0 when every
second matches at the first offset (within a block) by at least 0.9.
"""
import os
import sys
import wave

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

# The capture's reading, envelopes and correlation are the Wine test's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from sound_check import Block, Quiet, Rate, correlation, envelope, samples  # noqa: E402

Window = 100  # blocks: one second
MaxLag = 100  # blocks: the program starts up to a second into the capture
Drift = 5  # blocks searched either side of the first offset
Least = 0.9


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 0 if len(argv) == 2 and argv[1] in ("-h", "--help") else 2
    capture = samples(open(argv[1], "rb").read())
    seconds = int(argv[3])
    with wave.open(argv[2], "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, Rate):
            print("render: not 16-bit mono at 44100 Hz")
            return 1
        render = samples(w.readframes(w.getnframes()))
    first = next((i for i, s in enumerate(capture) if abs(s) > Quiet), None)
    if first is None:
        print("capture: silence")
        return 1
    heard = envelope(capture[max(0, first - Block) :])
    made = envelope(render)
    if len(heard) < seconds * 100 + MaxLag or len(made) < seconds * 100:
        print("capture: %.1f s after the first sound, render %.1f s: shorter than %d s" % (len(heard) / 100, len(made) / 100, seconds))
        return 1
    lag = max((correlation(heard[lag : lag + 400], made[:400]), lag) for lag in range(MaxLag))[1]
    bad = []
    worst = 1.0
    for second in range(seconds):
        start = second * Window
        target = made[start : start + Window]
        best = max(
            (correlation(heard[start + lag + d : start + lag + d + Window], target), d)
            for d in range(-Drift, Drift + 1)
            if start + lag + d >= 0
        )
        here = correlation(heard[start + lag : start + lag + Window], target)
        worst = min(worst, here)
        if here < Least or abs(best[1]) > 1:
            bad.append("second %d: %.2f at the first offset, best %.2f %+d ms" % (second, here, best[0], best[1] * 10))
    print("gaps: %d s compared at %d ms, least correlation %.2f, %d seconds off" % (seconds, lag * 10, worst, len(bad)))
    for line in bad[:5]:
        print("  " + line)
    return 0 if not bad else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
