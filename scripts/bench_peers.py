"""Times vexmoor-render against xmp and openmpt123, side by side.

First the table per module, in ratios to xmp's time (-i nearest, the
same length of 16-bit mono output at 44100 Hz to /dev/null): ours with its
default threads, then one thread on each mixer path given, the CPU's own
first. Every one-thread command and xmp run pinned to one core (taskset),
so that they compete on equal terms; the default threads run unpinned.
Then, for the CPU's own path, each output kind against each peer: the
ratios (default threads, one thread), the median times and the peak
resident memory. Every figure is the median of PAIRS rounds, in each of
which every command runs once, the order turning from round to round.
Usage: bench_peers.py MEASURE RENDER PAIRS CORE PATHS MODULE:SECONDS[:LABEL]...
  MEASURE  the vexmoor-measure tool
  LABEL    the module's name in the tables (default: its file name)
  CORE     the core the pinned commands run on
  PATHS    NAME=SETTING,... the mixer paths, the CPU's own first (its
           SETTING empty), e.g. avx512=,avx2=VEXMOOR_MIX=avx2
"""
import os
import shutil
import statistics
import subprocess
import sys

RATE = 44100
MEASURE = ""
KINDS = [("mono16", [], 16, False), ("stereo16", ["--stereo"], 16, True), ("mono8", ["--8bit"], 8, False)]


def run(command, setting=""):
    """Wall seconds and peak resident KiB of one whole process."""
    env = dict(os.environ)
    if setting:
        name, value = setting.split("=", 1)
        env[name] = value
    result = subprocess.run([MEASURE] + command, stdout=subprocess.PIPE, text=True, env=env)
    if result.returncode != 0:
        raise RuntimeError("failed: " + " ".join(command))
    seconds, kib = result.stdout.split()
    return float(seconds), int(kib)


def xmp(module, seconds, bits, stereo):
    return ["xmp", "-i", "nearest", "-f", str(RATE), "-b", str(bits), "-l", "-t", str(seconds)] + \
        ([] if stereo else ["-m"]) + ["-c", module]


def peers(module, seconds, bits, stereo):
    found = []
    if shutil.which("xmp"):
        found.append(("xmp", xmp(module, seconds, bits, stereo)))
    if shutil.which("openmpt123"):
        # openmpt123 writes no 8-bit integer output: 16-bit stands in.
        found.append(("openmpt123", ["openmpt123", "--batch", "--stdout", "--filter", "1", "--no-float",
                                     "--samplerate", str(RATE), "--channels", "2" if stereo else "1",
                                     "--repeat", "-1", "--end-time", str(seconds), module]))
    return found


def rounds(commands, pairs):
    """Runs (command, setting) pairs in turn, pairs rounds; each one's
    (seconds, KiB) per round, in the order given."""
    results = [[] for _ in commands]
    for i in range(pairs):
        order = list(range(len(commands)))
        order = order[i % len(order):] + order[:i % len(order)]
        for k in order:
            results[k].append(run(*commands[k]))
    return results


def table(render, pairs, core, paths, jobs):
    pin = ["taskset", "-c", core]
    heads = ["threads"] + [f"1thr {name}" for name, _ in paths]
    print(f"ratios to xmp -i nearest (mono16, {RATE} Hz); 1-thread rows and xmp on core {core};"
          f" the CPU's own path: {paths[0][0]}")
    print(f"{'module':<14} {'s':>5} " + " ".join(f"{h:>12}" for h in heads) + f" {'xmp s':>8}")
    for module, seconds, name in jobs:
        ours = [render, module, "-o", "/dev/null", "--loops", "10000", "--seconds", seconds, "--rate", str(RATE)]
        commands = [(ours, "")] + [(pin + ours + ["--threads", "1"], setting) for _, setting in paths]
        commands.append((pin + xmp(module, seconds, 16, False), ""))
        results = rounds(commands, pairs)
        peer = [t for t, _ in results[-1]]
        ratios = [statistics.median(t / p for (t, _), p in zip(r, peer)) for r in results[:-1]]
        print(f"{name:<14} {seconds:>5} " + " ".join(f"{r:>12.3f}" for r in ratios)
              + f" {statistics.median(peer):>8.3f}", flush=True)


def kinds(render, pairs, path, jobs):
    print(f"each output kind, mixer path {path}: whole-process wall time, median of {pairs} rounds"
          " (ours with its default threads, ours with one, the peer; unpinned)")
    print(f"{'module':<14} {'kind':<9} {'path':<7} {'peer':<11} {'ours/peer':>9} {'1thr/peer':>9} {'ours s':>8}"
          f" {'1thr s':>8} {'peer s':>8} {'ours KiB':>9} {'peer KiB':>9}")
    for module, seconds, name in jobs:
        for kind, flags, bits, stereo in KINDS:
            ours = [render, module, "-o", "/dev/null", "--loops", "10000", "--seconds", seconds, "--rate",
                    str(RATE)] + flags
            for peer, theirs in peers(module, seconds, bits, stereo):
                a, s1, b = rounds([(ours, ""), (ours + ["--threads", "1"], ""), (theirs, "")], pairs)
                print(f"{name:<14} {kind:<9} {path:<7} {peer:<11}"
                      f" {statistics.median(x[0] / y[0] for x, y in zip(a, b)):>9.3f}"
                      f" {statistics.median(x[0] / y[0] for x, y in zip(s1, b)):>9.3f}"
                      f" {statistics.median(x[0] for x in a):>8.3f} {statistics.median(x[0] for x in s1):>8.3f}"
                      f" {statistics.median(x[0] for x in b):>8.3f} {max(x[1] for x in a):>9}"
                      f" {max(x[1] for x in b):>9}", flush=True)


def job_of(text):
    """(module, seconds, label) of MODULE:SECONDS[:LABEL]; a module's path
    may hold colons, so a label is taken only after a number."""
    parts = text.rsplit(":", 2)
    if len(parts) == 3 and parts[1].replace(".", "", 1).isdigit() and not parts[2].replace(".", "", 1).isdigit():
        return parts[0], parts[1], parts[2]
    module, _, seconds = text.rpartition(":")
    return module, seconds, os.path.basename(module).rsplit(".", 1)[0]


def main():
    global MEASURE
    if "--help" in sys.argv[1:] or "-h" in sys.argv[1:]:
        print(__doc__.strip())
        return 0
    if len(sys.argv) < 7 or not sys.argv[3].isdigit():
        print("bench_peers.py: needs MEASURE RENDER PAIRS CORE PATHS MODULE:SECONDS... (see --help)", file=sys.stderr)
        return 2
    MEASURE, render, pairs, core, pathText = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    paths = [tuple(p.split("=", 1)) if "=" in p else (p, "") for p in pathText.split(",") if p]
    jobs = [job_of(job) for job in sys.argv[6:]]
    if any(not seconds.replace(".", "", 1).isdigit() for _, seconds, _ in jobs):
        print("bench_peers.py: each module is MODULE:SECONDS[:LABEL] (see --help)", file=sys.stderr)
        return 2
    if not paths or any(not name for name, _ in paths) or paths[0][1]:
        print("bench_peers.py: PATHS is NAME=SETTING,... with the CPU's own path first, its setting empty",
              file=sys.stderr)
        return 2
    if shutil.which("xmp") and shutil.which("taskset"):
        table(render, pairs, core, paths, jobs)
    else:
        print("xmp or taskset is missing: no table of ratios")
    if not shutil.which("xmp") and not shutil.which("openmpt123"):
        print("neither xmp nor openmpt123 is installed: no side-by-side figures")
        return 0
    kinds(render, pairs, paths[0][0], jobs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
