"""Checks a recorded native run's timing (VEXMOOR_SDL_RECORD's shown.txt:
per present the program's frame, microseconds since the mode was set, the
sound frames taken, the picture's CRC-32) against real time and the headless
run.

Usage (tests/sdl/rates.sh runs it):
  rate_check.py frames SHOWN.txt HEADLESS.crc SECONDS LABEL
      the program ran 60 frames a second of real time within 2 after SECONDS
      from its first frame, every frame shown was shown within 2 frames of
      its moment, and each picture is the headless frame of its number
      (HEADLESS.crc "-": the pictures are not compared)
  rate_check.py crc WIDTH HEIGHT X0 Y0 X1 Y1 < FRAMES.rgb
      the CRC-32 of each RGB frame (the headless runner's --rgb) with the
      rectangle blacked out, one per line, as the recorder computes it
      with VEXMOOR_SDL_RECORD_UNCHECKED
  rate_check.py sync SHOWN.txt SECONDS
      after SECONDS the frames kept real time within a frame, and the
      sound's play position kept with them within a frame plus what the
      sound device's own clock (at most 500 ppm off) moves it
"""
import sys
import zlib

RATE = 60
SOUND_RATE = 44100
MOST_OFF = 2  # frames


def read_shown(path):
    with open(path) as f:
        return [tuple(int(x) for x in line.split()) for line in f if line.strip()]


def check_frames(shown_path, crc_path, seconds, label):
    shown = read_shown(shown_path)
    reference = None
    if crc_path != "-":
        with open(crc_path) as f:
            reference = [int(line) for line in f if line.strip()]
    if len(shown) < 2:
        print(f"{label}: nothing was shown")
        return False
    first_frame, first_us = shown[0][0], shown[0][1]
    # The moment of frame n: the first frame's, plus n - first blanks.
    worst = 0
    for frame, micros, _, crc in shown:
        moment = first_frame + (micros - first_us) * RATE / 1e6
        worst = max(worst, abs(frame - moment))
        if reference is None:
            continue
        if frame > len(reference):
            print(f"{label}: frame {frame} is past the headless run's {len(reference)}")
            return False
        if reference[frame - 1] != crc:
            print(f"{label}: the picture shown as frame {frame} is not the headless frame {frame}")
            return False
    at = [s for s in shown if s[1] - first_us <= seconds * 1e6]
    last_frame, last_us = at[-1][0], at[-1][1]
    # The last picture shown by the moment: frames run since the first.
    ran = last_frame - first_frame
    expected = (last_us - first_us) * RATE / 1e6
    print(f"{label}: {len(at)} pictures shown in {(last_us - first_us) / 1e6:.2f} s; the program ran "
          f"{ran} frames where real time is {expected:.1f} ({ran - expected:+.1f}); the picture is at most "
          f"{worst:.1f} frames off its moment" +
          ("" if reference is None else "; every picture is the headless frame of its number"))
    if abs(ran - expected) > MOST_OFF or (seconds - (last_us - first_us) / 1e6) > 0.5:
        print(f"{label}: not {RATE} frames a second within {MOST_OFF} after {seconds} s")
        return False
    if worst > MOST_OFF:
        print(f"{label}: a picture was shown more than {MOST_OFF} frames off its moment")
        return False
    return True


def check_sync(shown_path, seconds):
    shown = [s for s in read_shown(shown_path) if s[2] > 0]
    if len(shown) < 2:
        print("sync: no sound was taken")
        return False
    first_us = shown[0][1]

    # Medians over two seconds from a moment (the device takes blocks of 512
    # frames: the median takes out its steps): the picture's frames less real
    # time, and the sound taken less real time, both in frames of 1/60 s.
    def offsets(start):
        window = [(frame - micros * RATE / 1e6, played * RATE / SOUND_RATE - micros * RATE / 1e6)
                  for frame, micros, played, _ in shown if start <= micros - first_us < start + 2e6]
        if not window:
            return None
        picture = sorted(w[0] for w in window)
        sound = sorted(w[1] for w in window)
        return picture[len(picture) // 2], sound[len(sound) // 2]

    begin, end = offsets(1e6), offsets((seconds - 2) * 1e6)
    if begin is None or end is None:
        print("sync: the run does not cover the time")
        return False
    picture, sound = end[0] - begin[0], end[1] - begin[1]
    span = seconds - 3
    # The sound device keeps its own clock: what it took beyond real time is
    # its rate, not the program's.
    ppm = sound / (span * RATE) * 1e6
    print(f"sync: over {span:.0f} s the picture moved {picture:+.2f} frames from real time, the sound "
          f"device's position {sound:+.2f} (its clock {ppm:+.0f} ppm off the system's); picture less sound "
          f"{picture - sound:+.2f} frames")
    if abs(picture) > 1:
        print("sync: the picture did not keep real time")
        return False
    # Within a frame of each other, but for what a device clock of at most
    # 500 ppm (the test's sound server runs a few hundred off) takes away.
    return abs(picture - sound) <= 1 + span * RATE * 500e-6


def print_crcs(width, height, x0, y0, x1, y1):
    size = width * height * 3
    source = sys.stdin.buffer
    while True:
        frame = bytearray(source.read(size))
        if len(frame) < size:
            return True
        for y in range(max(y0, 0), min(y1, height - 1) + 1):
            start = (y * width + max(x0, 0)) * 3
            end = (y * width + min(x1, width - 1) + 1) * 3
            frame[start:end] = bytes(end - start)
        print(zlib.crc32(frame))


def main(argv):
    if argv[1:2] == ["--help"]:
        print(__doc__.strip())
        return True
    if len(argv) == 8 and argv[1] == "crc":
        return print_crcs(*(int(a) for a in argv[2:]))
    if len(argv) == 6 and argv[1] == "frames":
        return check_frames(argv[2], argv[3], float(argv[4]), argv[5])
    if len(argv) == 4 and argv[1] == "sync":
        return check_sync(argv[2], float(argv[3]))
    print(__doc__)
    return False


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
