#!/usr/bin/env python3
"""Reads the game's analytics file(s) and prints the funnel a designer asks for.

  python3 tools/analytics_report.py [FILE_OR_DATA_DIR ...] [--random-reward N] [--booster-price N] [--json]

With a data folder (or no argument: the desktop game's folder) both "analytics.1.jsonl"
(the older, rotated file) and "analytics.jsonl" are read, older first. Bad lines are
counted and skipped. Figures per session (one game launch) and over all sessions:

- runs per session (Total_Play);
- where runs end: runs by whole thousands of metres (count_distance_game_N; runs under
  1000 m send no distance event and are the rest of Total_Play), with percentiles;
- continue take-up: continues (Continue_Count) per run;
- videos watched: rewarded impressions (RewardADImpression), random-offer rewards
  (Watch_RandomAD), interstitial impressions;
- gems earned vs spent, as far as the events tell: random-offer rewards x the reward
  amount, and boosters used (Use_Booster) x the booster price.
"""
import json
import os
import re
import sys
from collections import Counter, OrderedDict

DISTANCE = re.compile(r"^count_distance_game_(\d+)$")


def default_dir():
    home = os.path.expanduser("~")
    return os.path.join(os.environ.get("XDG_DATA_HOME", os.path.join(home, ".local", "share")), "skyglide")


def files_of(args):
    out = []
    for a in args or [default_dir()]:
        if os.path.isdir(a):
            for name in ("analytics.1.jsonl", "analytics.jsonl"):
                p = os.path.join(a, name)
                if os.path.exists(p):
                    out.append(p)
        else:
            out.append(a)
    return out


def read(paths):
    events, bad = [], 0
    for p in paths:
        with open(p, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                try:
                    e = json.loads(line)
                    if not isinstance(e, dict) or "event" not in e:
                        raise ValueError
                    events.append(e)
                except ValueError:
                    bad += 1
    return events, bad


def percentile(sorted_values, q):
    if not sorted_values:
        return 0
    k = max(0, min(len(sorted_values) - 1, int(round(q / 100 * (len(sorted_values) - 1)))))
    return sorted_values[k]


def summarize(events, random_reward, booster_price):
    c = Counter(e["event"] for e in events if e.get("sdk", "analytics") == "analytics")
    runs = c["Total_Play"]
    buckets = Counter()
    for name, n in c.items():
        m = DISTANCE.match(name)
        if m:
            buckets[int(m.group(1))] += n
    long_runs = sum(buckets.values())
    ends = Counter({0: max(0, runs - long_runs)})
    ends.update(buckets)
    values = sorted(k for k, n in ends.items() for _ in range(n) if n > 0)
    return OrderedDict([
        ("runs", runs),
        ("run_ends_by_thousand_m", OrderedDict((f"{k}-{k + 999}", ends[k]) for k in sorted(ends) if ends[k])),
        ("distance_percentiles_m", OrderedDict((f"p{q}", percentile(values, q)) for q in (25, 50, 75, 90))),
        ("continues", c["Continue_Count"]),
        ("continue_take_up_per_run", round(c["Continue_Count"] / runs, 3) if runs else 0.0),
        ("rewarded_videos_closed", c["RewardADImpression"]),
        ("random_offer_rewards", c["Watch_RandomAD"]),
        ("interstitials", c["InterstitialADImpression"]),
        ("gems_earned_from_offers", c["Watch_RandomAD"] * random_reward),
        ("boosters_used", c["Use_Booster"]),
        ("gems_spent_on_boosters", c["Use_Booster"] * booster_price),
    ])


def main(argv):
    args, random_reward, booster_price, as_json = [], 1000, 0, False
    it = iter(argv)
    for a in it:
        if a == "--random-reward":
            random_reward = int(next(it))
        elif a == "--booster-price":
            booster_price = int(next(it))
        elif a == "--json":
            as_json = True
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            args.append(a)
    paths = files_of(args)
    missing = [p for p in paths if not os.path.exists(p)]
    if not paths or missing:
        print("analytics_report: no analytics file" + (": " + ", ".join(missing) if missing else ""), file=sys.stderr)
        return 2
    events, bad = read(paths)
    sessions = OrderedDict()
    for e in events:
        sessions.setdefault(e.get("session", "?"), []).append(e)
    report = OrderedDict([("files", paths), ("events", len(events)), ("bad_lines", bad), ("sessions", len(sessions)),
                          ("all", summarize(events, random_reward, booster_price)),
                          ("per_session", OrderedDict((s, summarize(ev, random_reward, booster_price))
                                                      for s, ev in sessions.items()))])
    if as_json:
        print(json.dumps(report, indent=2))
        return 0
    a = report["all"]
    print(f"{len(events)} events in {len(sessions)} sessions ({bad} bad lines skipped)")
    print(f"runs per session: {a['runs'] / max(1, len(sessions)):.2f}  (runs {a['runs']})")
    print("where runs end (m): " + ", ".join(f"{k}: {n}" for k, n in a["run_ends_by_thousand_m"].items()))
    print("distance percentiles (m, by thousands): " + ", ".join(f"{k} {v}" for k, v in a["distance_percentiles_m"].items()))
    print(f"continue take-up: {a['continues']} continues, {a['continue_take_up_per_run']:.2f} per run")
    print(f"videos: {a['rewarded_videos_closed']} rewarded closed, {a['random_offer_rewards']} random-offer rewards, "
          f"{a['interstitials']} interstitials")
    print(f"gems: earned from offers {a['gems_earned_from_offers']}, spent on boosters {a['gems_spent_on_boosters']} "
          f"({a['boosters_used']} boosters)")
    for s, r in report["per_session"].items():
        print(f"  session {s}: runs {r['runs']}, continues {r['continues']}, videos {r['rewarded_videos_closed']}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
