#!/usr/bin/env python3
"""Names and groups the raw allocation stacks that run_bench writes with
SG_ALLOC_TRACE=1 (on stderr):

    SG_ALLOC_TRACE=1 build/desktop-release/run_bench 10 2>trace.txt >/dev/null
    python3 bench/alloc_trace.py trace.txt [--depth 6] [--top 40]

The WebAssembly build's stacks read the same (they come named):

    (cd build/web-bench && node --stack-trace-limit=80 run_bench.js 10 --trace 2>../../trace.txt)

run_bench --trace-steady records in-run frames only, a second or more after a change
of state, tagged with their frame index: --by-tag then lists them frame by frame.

Each group is the chain of our own functions (innermost first) that led to
the allocations, with how many allocations it made and the first measured
frame it was seen in.
"""
import argparse
import collections
import re
import subprocess
import sys


# The frame loop and the plumbing between it and the code that allocates.
LOOP = re.compile(r"sg::(Engine::|Scene::Run|Scene::WalkComponents$|Routines?::|Event::|ObservableValue::|"
                  r"Watch|Coroutine|Routine|main$|sg::$|Behaviour::|Component::Invoke)|^sg::$")


def read(path):
    stacks, cur = [], None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("S "):
                parts = line.split()
                cur = [int(parts[1]), int(parts[2]), [], int(parts[3]) if len(parts) > 3 else 0]
                stacks.append(cur)
            elif line.startswith("F ") and cur is not None:
                _, obj, off = line.rsplit(" ", 2)
                cur[2].append((obj, off))
            elif line.startswith("    at ") and cur is not None:
                # WebAssembly (run_bench.js): the engine's stack text, already named.
                name = line[7:].rstrip("\n")
                cut = name.rfind(" (")
                cur[2].append((None, name[:cut] if cut > 0 else name))
    return stacks


def symbolize(stacks):
    by_obj = collections.defaultdict(set)
    for _, _, frames, _ in stacks:
        for obj, off in frames:
            if obj is not None:
                by_obj[obj].add(off)
    names = {}
    for obj, offs in by_obj.items():
        offs = sorted(offs)
        out = subprocess.run(["addr2line", "-a", "-f", "-C", "-i", "-e", obj] + offs,
                             capture_output=True, text=True).stdout.splitlines()
        cur, chain = None, []
        i = 0
        while i < len(out):
            line = out[i]
            if re.fullmatch(r"0x[0-9a-f]+", line):
                if cur is not None:
                    names[(obj, cur)] = chain
                cur, chain = hex(int(line, 16)), []
                i += 1
                continue
            chain.append(line)
            i += 2  # function, then file:line
        if cur is not None:
            names[(obj, cur)] = chain
    return names


def short(name):
    name = name.split("(")[0] if not name.startswith("operator") else name
    depth, out = 0, []
    for ch in name:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("trace")
    ap.add_argument("--depth", type=int, default=6)
    ap.add_argument("--top", type=int, default=40)
    ap.add_argument("--by-tag", action="store_true", help="a group per tag (run_bench: per game state)")
    ap.add_argument("--outer", action="store_true",
                    help="group by the outermost functions of ours below the frame loop (who started it)")
    a = ap.parse_args()
    stacks = read(a.trace)
    names = symbolize(stacks)
    groups = collections.defaultdict(lambda: [0, 10**12, 0])
    for count, first, frames, tag in stacks:
        chain = []
        for obj, off in frames:
            for n in ([off] if obj is None else names.get((obj, hex(int(off, 16))), [])):
                s = short(n)
                if s.startswith("sg::") and "AllocTrace" not in s and "Allocate" not in s:
                    if not chain or chain[-1] != s:
                        chain.append(s)
        if a.outer:
            chain = [c for c in chain if not LOOP.match(c)][::-1]
            key = " > ".join(chain[: a.depth]) or "(no frame of ours)"
        else:
            key = " < ".join(chain[: a.depth]) or "(no frame of ours)"
        if a.by_tag:
            key = f"[{tag}] {key}"
        g = groups[key]
        g[0] += count
        g[1] = min(g[1], first)
        g[2] += 1
    total = sum(g[0] for g in groups.values())
    print(f"{total} allocations in {len(stacks)} stacks, {len(groups)} groups")
    for key, (count, first, n) in sorted(groups.items(), key=lambda kv: -kv[1][0])[: a.top]:
        print(f"{count:7d}  first frame {first:6d}  {key}")


if __name__ == "__main__":
    sys.exit(main())
