#!/usr/bin/env python3
"""The frame cost of a run with the machine's noise taken out: a seeded run is
the same work frame by frame, so the least of each frame's CPU time over a few
runs is its cost. Runs run_bench N times and prints the figures of those least
times: in-run frames (a second or more from a change of state) and the frames
around a change, with the worst of each (and the in-run frames that made no heap
allocation: the others are the rare events run_bench's allocation trace names).

    python3 bench/run_frames.py [RUN_BENCH] [MINUTES] [REPEATS]   (defaults: the release build, 10, 3)
"""
import os
import subprocess
import sys
import tempfile


def pct(v, p):
    v = sorted(v)
    return v[int(p * (len(v) - 1))] if v else 0.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "desktop-release", "run_bench")
    minutes = sys.argv[2] if len(sys.argv) > 2 else "10"
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    runs = []
    with tempfile.TemporaryDirectory() as d:
        for r in range(repeats):
            path = os.path.join(d, f"frames{r}.txt")
            cmd = ([binary] if not binary.endswith(".js") else ["node", "--no-experimental-fetch", binary])
            subprocess.run(cmd + [minutes, "7", "--dump", path], check=True, stdout=subprocess.DEVNULL)
            with open(path) as f:
                runs.append([line.split() for line in f])
    n = min(len(r) for r in runs)
    state = [int(runs[0][i][1]) for i in range(n)]
    cpu = [min(float(r[i][3]) for r in runs) for i in range(n)]
    allocs = [int(runs[0][i][4]) if len(runs[0][i]) > 4 else 0 for i in range(n)]
    change = [False] * n
    for i in range(1, n):
        if state[i] != state[i - 1]:
            for j in range(max(0, i - 60), min(n, i + 60)):
                change[j] = True
    steady = [(cpu[i], i) for i in range(n) if state[i] == 1 and not change[i]]
    around = [(cpu[i], i) for i in range(n) if not (state[i] == 1 and not change[i])]
    quiet = [(c, i) for c, i in steady if allocs[i] == 0]
    for name, v in (("in-run", steady), ("in-run without heap allocation", quiet), ("around changes", around)):
        t = [c for c, _ in v]
        worst = sorted(v, reverse=True)[:5]
        print(f"{name}: {len(t)} frames, median {pct(t, 0.5):.1f} us, p99 {pct(t, 0.99):.1f} us, "
              f"max {pct(t, 1.0):.1f} us; worst: " + ", ".join(f"{c:.0f} us (frame {i}, state {state[i]})" for c, i in worst))


if __name__ == "__main__":
    sys.exit(main())
