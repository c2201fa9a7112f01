"""Times vexmoor-render against xmp and openmpt123, side by side.

For each module and output kind, runs our command (with its default
threads, and with --threads 1) and a peer's in alternation (the order turns
every round), the same output length written to /dev/null, and prints the
medians of the rounds' time ratios (ours over the peer's, one thread over
the peer's), each side's median time and peak resident memory.
Usage: bench_peers.py MEASURE RENDER PAIRS PATH MODULE:SECONDS...
(MEASURE: the vexmoor-measure tool; PATH: the mixer path's name for the
path column, the environment choosing it)
"""
import os
import shutil
import statistics
import subprocess
import sys

RATE = 44100
MEASURE = ""
KINDS = [("mono16", [], 16, False), ("stereo16", ["--stereo"], 16, True), ("mono8", ["--8bit"], 8, False)]


def run(command):
    """Wall seconds and peak resident KiB of one whole process."""
    result = subprocess.run([MEASURE] + command, stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RuntimeError("failed: " + " ".join(command))
    seconds, kib = result.stdout.split()
    return float(seconds), int(kib)


def peers(module, seconds, bits, stereo):
    found = []
    if shutil.which("xmp"):
        found.append(("xmp", ["xmp", "-i", "nearest", "-f", str(RATE), "-b", str(bits), "-l", "-t", str(seconds)]
                      + ([] if stereo else ["-m"]) + ["-c", module]))
    if shutil.which("openmpt123"):
        # openmpt123 writes no 8-bit integer output: 16-bit stands in.
        found.append(("openmpt123", ["openmpt123", "--batch", "--stdout", "--filter", "1", "--no-float",
                                     "--samplerate", str(RATE), "--channels", "2" if stereo else "1",
                                     "--repeat", "-1", "--end-time", str(seconds), module]))
    return found


def main():
    global MEASURE
    if "--help" in sys.argv[1:]:
        print(__doc__.strip())
        return 0
    if len(sys.argv) < 6 or not sys.argv[3].isdigit():
        print("bench_peers.py: needs MEASURE RENDER PAIRS PATH MODULE:SECONDS... (see --help)", file=sys.stderr)
        return 2
    MEASURE, render, pairs, path, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5:]
    if not shutil.which("xmp") and not shutil.which("openmpt123"):
        print("neither xmp nor openmpt123 is installed: no side-by-side figures")
    print(f"{'module':<14} {'kind':<9} {'path':<7} {'peer':<11} {'ours/peer':>9} {'1thr/peer':>9} {'ours s':>8}"
          f" {'1thr s':>8} {'peer s':>8} {'ours KiB':>9} {'peer KiB':>9}")
    for job in jobs:
        module, seconds = job.rsplit(":", 1)
        name = os.path.basename(module).rsplit(".", 1)[0]
        for kind, flags, bits, stereo in KINDS:
            ours = [render, module, "-o", "/dev/null", "--loops", "10000", "--seconds", seconds, "--rate", str(RATE)] + flags
            single = ours + ["--threads", "1"]
            for peer, theirs in peers(module, seconds, bits, stereo):
                ratios, singleRatios, times, singleTimes, peerTimes, ourMem, peerMem = [], [], [], [], [], 0, 0
                for i in range(pairs):
                    commands = [ours, single, theirs]
                    order = commands[i % 3:] + commands[:i % 3]
                    result = {id(c): run(c) for c in order}
                    (a, am), (s1, _), (b, bm) = result[id(ours)], result[id(single)], result[id(theirs)]
                    ratios.append(a / b)
                    singleRatios.append(s1 / b)
                    times.append(a)
                    singleTimes.append(s1)
                    peerTimes.append(b)
                    ourMem, peerMem = max(ourMem, am), max(peerMem, bm)
                print(f"{name:<14} {kind:<9} {path:<7} {peer:<11} {statistics.median(ratios):>9.3f}"
                      f" {statistics.median(singleRatios):>9.3f} {statistics.median(times):>8.3f}"
                      f" {statistics.median(singleTimes):>8.3f} {statistics.median(peerTimes):>8.3f}"
                      f" {ourMem:>9} {peerMem:>9}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
