#!/usr/bin/env python3
"""Writes a local game service account for screenshots and manual testing (a developer aid):
an account, a few unlocked achievements and a leaderboard with the player's row, as a player
who has played before would have them.

    python3 tools/seed_game_service.py DATA_DIR [best=1240] [name="Glider 2024"] [unlocked=AvatarUnlock2,Distance1000m]

DATA_DIR is the game's data folder (--data-dir); the files go to DATA_DIR/game_service/cloud/.
An existing account keeps its id.
"""
import json
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RIVALS = [("house-01", "Mina", 21400), ("house-02", "Theo", 15250), ("house-03", "Aiko", 9800),
          ("house-04", "Lucas", 6120), ("house-05", "Sora", 3900), ("house-06", "Ines", 2450),
          ("house-07", "Noah", 1300), ("house-08", "Yuna", 640), ("house-09", "Omar", 210)]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    data = sys.argv[1]
    opts = dict(a.split("=", 1) for a in sys.argv[2:])
    best = int(opts.get("best", "1240"))
    name = opts.get("name", "Glider 2024")
    unlocked = [u for u in opts.get("unlocked", "AvatarUnlock2,Distance1000m").split(",") if u]
    with open(os.path.join(ROOT, "content", "Config", "build.json"), encoding="utf-8") as f:
        config = json.load(f)
    platform = config.get("game_service", {}).get("platform", "android")
    store = os.path.join(data, "game_service", "cloud")
    os.makedirs(store, exist_ok=True)
    account_path = os.path.join(store, "account.json")
    player = "local-5eed0000c0ffee01"
    if os.path.exists(account_path):
        with open(account_path, encoding="utf-8") as f:
            player = json.load(f).get("playerId", player)
    now = int(time.time() * 1000)
    files = {
        "account.json": {"version": 1, "playerId": player, "displayName": name},
        "achievements.json": {"version": 1, "achievements": {
            config["achievements"][platform][u]: {"percent": 100.0, "unlockedUnixMs": now - 86400000 * i}
            for i, u in enumerate(unlocked)}},
        "leaderboard.json": {"version": 1, "boards": {config["leaderboard"][platform]: [
            {"playerId": i, "name": n, "score": s, "updatedUnixMs": 0} for i, n, s in RIVALS] + [
            {"playerId": player, "name": name, "score": best, "updatedUnixMs": now}]}},
    }
    for file, content in files.items():
        with open(os.path.join(store, file), "w", encoding="utf-8") as f:
            json.dump(content, f, indent=1)
    print(store)
    return 0


if __name__ == "__main__":
    sys.exit(main())
