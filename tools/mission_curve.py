#!/usr/bin/env python3
"""How long the avatar missions take a player: plays auto-play sessions at a pilot
skill (headless, one line of figures per run) and walks the unlock missions of
LT_AvatarUnlockTable in order over those runs, by the game's own rules:

  score_once / gem_once: that run's distance / gems reach the target
  score_total / gem_total / combo_total: the sums since the mission began
  combo_once: the best combo since the mission began
  playtime: runs of at least 1000 m;  ad: continue videos watched
  buy: the wallet (every run's gems and bonus gems) pays the price

The player is taken to open the shop after each run, so a complete mission
unlocks before the next run. Minutes count the run's play time plus OVERHEAD
seconds a run for the title, the result and any continue video.

  python3 tools/mission_curve.py BINARY [--skill 0.3] [--hours 3] [--missions 10] [--seed 4]
"""
import argparse
import csv
import os
import re
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OVERHEAD = 20  # seconds around each run: title, result, the continue video


def missions():
    with open(os.path.join(ROOT, "content", "DataTable", "LT_AvatarUnlockTable.csv"), encoding="utf-8") as f:
        rows = [r for r in list(csv.reader(f))[4:] if r and r[0].isdigit()]
    return [(int(r[0]), r[2], float(r[3])) for r in rows if int(r[0]) > 1]


def runs(binary, skill, hours, seed):
    out = subprocess.run([binary, "--autoplay", "--skill", str(skill), "--seconds", str(hours * 3600), "--seed",
                          str(seed), "--data-dir", tempfile.mkdtemp(prefix="sg-curve-")],
                         capture_output=True, text=True, check=True).stdout
    result = []
    for line in out.splitlines():
        if not line.startswith("run ") or "unfinished" in line:
            continue
        f = dict(re.findall(r"(\w+)=([\d.]+)", line))
        result.append({k: float(v) for k, v in f.items()})
    return result


def walk(run_list, mission_list, count):
    wallet, progress, i, out = 0, 0.0, 0, []
    start_run, seconds = 0, 0.0
    for n, r in enumerate(run_list):
        if i >= min(count, len(mission_list)):
            break
        tid, kind, target = mission_list[i]
        wallet += r["gems"] + r["bonusGems"]
        seconds += r["time"] + OVERHEAD
        if kind == "score_once": progress = r["distance"]
        elif kind == "score_total": progress += r["distance"]
        elif kind == "gem_once": progress = r["gems"]
        elif kind == "gem_total": progress += r["gems"]
        elif kind == "combo_once": progress = max(progress, r["bestCombo"])
        elif kind == "combo_total": progress += r["comboTotal"]
        elif kind == "playtime": progress += 1 if r["distance"] >= 1000 else 0
        elif kind == "ad": progress += r["continues"]
        elif kind == "buy" and wallet >= int(target):
            wallet -= int(target)
            progress = target
        if progress >= target:
            out.append((tid, kind, target, n + 1 - start_run, seconds / 60))
            i, progress, start_run, seconds = i + 1, 0.0, n + 1, 0.0
            # A price the wallet already holds is paid in the same visit to the shop.
            while i < min(count, len(mission_list)) and mission_list[i][1] == "buy" and \
                    wallet >= int(mission_list[i][2]):
                wallet -= int(mission_list[i][2])
                out.append((mission_list[i][0], "buy", mission_list[i][2], 0, 0.0))
                i += 1
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--skill", type=float, default=0.3)
    ap.add_argument("--hours", type=float, default=3)
    ap.add_argument("--missions", type=int, default=10)
    ap.add_argument("--seed", type=int, default=4)
    a = ap.parse_args()
    run_list = runs(os.path.abspath(a.binary), a.skill, a.hours, a.seed)
    if not run_list:
        raise SystemExit("no finished runs")
    dist = sorted(r["distance"] for r in run_list)
    gems = [r["gems"] + r["bonusGems"] for r in run_list]
    print("skill %.2f: %d runs, median %d m, %.0f gems a run (%.0f picked up + %.0f bonus)" % (
        a.skill, len(run_list), dist[len(dist) // 2], sum(gems) / len(gems),
        sum(r["gems"] for r in run_list) / len(run_list), sum(r["bonusGems"] for r in run_list) / len(run_list)))
    done = walk(run_list, missions(), a.missions)
    total_runs, total_min = 0, 0.0
    for tid, kind, target, n, minutes in done:
        total_runs += n
        total_min += minutes
        print("  avatar %2d  %-11s %8g: %3d runs, %6.1f min (total %3d runs, %6.1f min)" % (
            tid, kind, target, n, minutes, total_runs, total_min))
    if len(done) < a.missions:
        print("  ... the next mission was not reached within %g hours of play" % a.hours)


if __name__ == "__main__":
    main()
