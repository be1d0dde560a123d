#!/usr/bin/env python3
"""Text keys of the game: which keys the code, the screen designs and the data
tables ask for, and whether content/DataTable/LT_GameText.csv has each.

    python3 tools/textkeys/textkeys.py            # missing keys; exit 1 when any
    python3 tools/textkeys/textkeys.py --used     # every key asked for, with where
    python3 tools/textkeys/textkeys.py --unused   # table rows nothing refers to by name

Keys that code builds at run time (mission titles chosen by kind, for example)
are not literals at the call; tests/unit/content/text_table_test.cpp lists
those by name. The unit test KeysUsedInCodeAndScreensArePresent runs the same
scan on every build.
"""
import argparse
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CALL = re.compile(r'(?:GetText|GetTextFormat)\s*\(\s*"([^"]+)"|LocalizedText::SetText\s*\([^,;()]*,\s*"([^"]+)"')
LABELS = {"LocalizedText", "GameLanguageButtonPresenter", "GameLanguageTogglePresenter"}


def split_line(line):
    """The tables' own cell rule: quotes toggle, a cell ends at a comma outside
    quotes or at a carriage return, and an unterminated last cell is dropped."""
    cells, cur, quoted = [], [], False
    for ch in line:
        if ch == '"':
            quoted = not quoted
        elif ch == "\r" or (ch == "," and not quoted):
            cells.append("".join(cur))
            cur, quoted = [], False
        else:
            cur.append(ch)
    return cells


def table_rows(name):
    with open(os.path.join(ROOT, "content", "DataTable", name + ".csv"), encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    return [split_line(l) for l in lines[4:] if l != ""]


def keys_in_code():
    found = {}
    for base, _, files in os.walk(os.path.join(ROOT, "src", "game")):
        for fn in files:
            if not fn.endswith((".cpp", ".h")):
                continue
            path = os.path.join(base, fn)
            with open(path, encoding="utf-8", errors="replace") as f:
                for m in CALL.finditer(f.read()):
                    found.setdefault(m.group(1) or m.group(2), set()).add(os.path.relpath(path, ROOT))
    return found


def keys_in_prefabs():
    found = {}

    def walk(node, path):
        if isinstance(node, dict):
            if node.get("type") in LABELS:
                key = node.get("stringId")
                if not isinstance(key, str) and node["type"] == "GameLanguageButtonPresenter":
                    key = "LanguageText"
                if isinstance(key, str):
                    found.setdefault(key, set()).add(path)
            for v in node.values():
                walk(v, path)
        elif isinstance(node, list):
            for v in node:
                walk(v, path)

    for base, _, files in os.walk(os.path.join(ROOT, "content")):
        for fn in files:
            if fn.endswith(".json"):
                path = os.path.join(base, fn)
                try:
                    with open(path, encoding="utf-8") as f:
                        walk(json.load(f), os.path.relpath(path, ROOT))
                except (ValueError, OSError) as e:
                    print("warning: %s: %s" % (os.path.relpath(path, ROOT), e), file=sys.stderr)
    return found


def keys_in_tables():
    found = {}
    for name, cols in (("LT_AvatarUnlockTable", [1]), ("LT_CharacterTable", [1, 5]), ("CrossPromotionTable", [15])):
        for row in table_rows(name):
            for c in cols:
                if c < len(row) and row[c]:
                    found.setdefault(row[c], set()).add("content/DataTable/%s.csv" % name)
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--used", action="store_true")
    ap.add_argument("--unused", action="store_true")
    args = ap.parse_args()

    table = {row[0] for row in table_rows("LT_GameText") if row}
    used = {}
    for part in (keys_in_code(), keys_in_prefabs(), keys_in_tables()):
        for k, where in part.items():
            used.setdefault(k, set()).update(where)

    if args.used:
        for k in sorted(used):
            print("%s\t%s" % (k, ", ".join(sorted(used[k]))))
        return 0
    if args.unused:
        for k in sorted(table - set(used)):
            print(k)
        return 0
    missing = sorted(set(used) - table)
    for k in missing:
        print("missing: %s (%s)" % (k, ", ".join(sorted(used[k]))))
    print("%d keys asked for, %d in the table, %d missing" % (len(used), len(table), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
