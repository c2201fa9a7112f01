"""Compares a video's picture and sound with the headless runner's own.

Usage (tests/video/video_test.sh runs it):
  video_check.py frame SHOT.rgb WIDTH HEIGHT SCALE FRAMES.rgb
      SHOT.rgb: one decoded video frame, RGB24, WIDTH*SCALE x HEIGHT*SCALE.
      FRAMES.rgb: consecutive headless frames (RGB24, WIDTH x HEIGHT); the
      middle one is the frame the video should show. Exit 0 when the shot
      is that frame within the codec's error, and over the pixels that move
      between the frames it is less than half as far from it as from any
      of the others.
  video_check.py sound DECODED.raw WAV SKIP
      DECODED.raw: the video's sound, s16le mono at the WAV's rate. SKIP:
      the samples of the WAV before video time 0. Finds the lag at which
      the two agree best around the middle; exit 0 when it is within a
      tenth of a frame of the expected one.
"""
import array
import sys
import wave

if sys.argv[1:2] == ["--help"]:
    print(__doc__.strip())
    sys.exit(0)

# Mean absolute error per channel byte that H.264 at the script's quality
# stays under on this picture (measured 2.2, mostly the colours of sharp
# edges, which 4:2:0 halves); where the floor turns, a frame off by one
# differs five times as much as the right one.
FRAME_TOLERANCE = 3.0
FRAME_RATE = 60


def scaled(frame, width, height, scale):
    rows = []
    for y in range(height):
        row = frame[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(row[x * 3:x * 3 + 3] * scale for x in range(width))
        rows.extend([wide] * scale)
    return b"".join(rows)


def mean_error(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def changing_error(shot, frames, width, height, scale):
    """Mean absolute error of each frame over the pixels where the frames
    differ among themselves: the moving part, which tells them apart."""
    totals = [0] * len(frames)
    count = 0
    for y in range(height):
        for x in range(width):
            at = (y * width + x) * 3
            pixels = [f[at:at + 3] for f in frames]
            if all(p == pixels[0] for p in pixels):
                continue
            for dy in range(scale):
                big = ((y * scale + dy) * width * scale + x * scale) * 3
                block = shot[big:big + 3 * scale]
                for i, p in enumerate(pixels):
                    totals[i] += sum(abs(a - b) for a, b in zip(block, p * scale))
            count += 3 * scale * scale
    return [t / max(count, 1) for t in totals], count // (3 * scale * scale)


def check_frame(shot_path, width, height, scale, frames_path):
    shot = open(shot_path, "rb").read()
    frames = open(frames_path, "rb").read()
    size = width * height * 3
    if len(shot) != size * scale * scale or len(frames) % size or len(frames) // size % 2 == 0:
        print(f"sizes: shot {len(shot)} bytes, frames {len(frames)} bytes")
        return 1
    count = len(frames) // size
    middle = count // 2
    pictures = [frames[i * size:(i + 1) * size] for i in range(count)]
    whole = mean_error(shot, scaled(pictures[middle], width, height, scale))
    moving, pixels = changing_error(shot, pictures, width, height, scale)
    print(f"mean absolute error {whole:.2f}; over the {pixels} pixels that change: " +
          " ".join(f"{e:.2f}" for e in moving) + f" (frame {middle} expected)")
    others = moving[:middle] + moving[middle + 1:]
    return 0 if whole <= FRAME_TOLERANCE and pixels > 0 and moving[middle] * 2 < min(others) else 1


def check_sound(decoded_path, wav_path, skip):
    decoded = array.array("h", open(decoded_path, "rb").read())
    with wave.open(wav_path) as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            print("the WAV is not 16-bit mono")
            return 1
        rate = w.getframerate()
        played = array.array("h", w.readframes(w.getnframes()))
    window, reach = 4096, rate // 20  # 50 ms either side
    start = len(decoded) // 2
    if start + window + reach + skip > len(played) or start < reach:
        print("sound too short to compare")
        return 1
    a = decoded[start:start + window]

    def agreement(lag):
        at = start + skip + lag
        b = played[at:at + window]
        return sum(x * y for x, y in zip(a, b))

    coarse = max(range(-reach, reach + 1, 8), key=agreement)
    best = max(range(coarse - 8, coarse + 9), key=agreement)
    frame = rate // FRAME_RATE
    print(f"the video's sound is the played sound shifted by {best} samples (one frame: {frame})")
    return 0 if abs(best) * 10 <= frame else 1


def main(argv):
    if len(argv) == 7 and argv[1] == "frame":
        return check_frame(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6])
    if len(argv) == 5 and argv[1] == "sound":
        return check_sound(argv[2], argv[3], int(argv[4]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
