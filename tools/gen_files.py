"""Writing or checking what a content generator built: a dict of paths (below the
content folder) to bytes.

    sys.exit(gen_files.write_or_check("gen_gems", files, args.out, args.check))
"""
import os
import sys


def write_or_check(name, files, out, check, stale=(), command=None):
    """With `check`, names every file that differs, is missing or is `stale` (left
    over, to be removed) and returns 1; otherwise writes the files, removes the stale
    ones and returns 0."""
    if check:
        bad = [p for p, b in sorted(files.items())
               if not os.path.isfile(os.path.join(out, p)) or open(os.path.join(out, p), "rb").read() != b]
        bad += list(stale)
        for p in bad:
            print(f"{name} --check: {p}", file=sys.stderr)
        if bad:
            print(f"{name} --check: run {command or 'python3 tools/%s.py' % name}", file=sys.stderr)
            return 1
        return 0
    for p in stale:
        os.remove(os.path.join(out, p))
    for p, b in files.items():
        full = os.path.join(out, p)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(b)
    return 0
