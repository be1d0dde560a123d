#!/usr/bin/env python3
"""Start-up time: from process start to the game's "LoadedApp" line, on headless and in the
desktop window (under Xvfb), several runs each, median reported. The start-up proper waits
one frame between its steps; the headless clock does not sleep, the window waits for vsync,
so the window figure includes those frame waits (shown as frames x 16.7 ms).

    python3 bench/startup.py [BUILD_DIR] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def time_to_loaded(cmd, env=None):
    data = tempfile.mkdtemp()
    start = time.monotonic()
    p = subprocess.Popen(cmd + ["--data-dir", data], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         env=env, text=True)
    found = None
    for line in p.stderr:
        if line.strip().endswith("LoadedApp"):
            found = time.monotonic() - start
            break
    p.kill()
    p.wait()
    shutil.rmtree(data, ignore_errors=True)
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "desktop-release")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    headless = [os.path.join(build, "skyglide-headless"), "--seconds", "30"]
    results = {"headless": [time_to_loaded(headless) for _ in range(runs)]}
    if shutil.which("xvfb-run"):
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        window = ["xvfb-run", "-a", "-s", "-screen 0 540x960x24", os.path.join(build, "skyglide"), "--seconds", "30"]
        # xvfb-run's own server start-up is not the game's: time a bare server start and take it off.
        t0 = time.monotonic()
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 540x960x24", "true"], check=True)
        server = time.monotonic() - t0
        results["desktop"] = [t - server for t in (time_to_loaded(window, env) for _ in range(runs)) if t]
    for name, values in results.items():
        values = [v for v in values if v is not None]
        if not values:
            print(f"{name}: no LoadedApp line")
            continue
        print(f"{name}: process start to LoadedApp, median {statistics.median(values) * 1000:.0f} ms "
              f"(min {min(values) * 1000:.0f}, max {max(values) * 1000:.0f}, {len(values)} runs)")


if __name__ == "__main__":
    main()
