#!/usr/bin/env python3
"""Packs content/ into the web page's downloads by the rules of web/packages.txt.

    tools/web_pack.py CONTENT RULES OUT

Writes OUT/first.pack, OUT/stream.pack and OUT/extra.pack (one request each), copies the
per-file downloads to OUT/fonts/ and OUT/late/, and lists every file's package in
OUT/packages.json (tools/web_budget.sh reads it).

A pack is "SGPK", the length of its index (4 bytes, little-endian), the index (JSON: a list
of [path, offset, size] with offsets counted from the end of the index) and the files' bytes.
"""
import fnmatch
import json
import os
import shutil
import struct
import sys

PACKS = ('first', 'stream', 'extra')
COPIES = {'fonts': 'fonts', 'late': 'late'}
KINDS = set(PACKS) | set(COPIES) | {'skip'}


def read_rules(path):
    rules = []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2 or parts[0] not in KINDS:
                sys.exit(f'{path}:{n}: expected "<{"|".join(sorted(KINDS))}> <pattern>", got: {line}')
            rules.append((parts[0], parts[1]))
    return rules


def package_of(rel, rules):
    for kind, pattern in rules:
        if fnmatch.fnmatchcase(rel, pattern):
            return kind
    return 'first'


def content_files(root):
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if name.startswith('.'):
                continue
            full = os.path.join(dirpath, name)
            out.append(os.path.relpath(full, root).replace(os.sep, '/'))
    return out


def write_pack(path, root, files):
    index, offset = [], 0
    for rel in files:
        size = os.path.getsize(os.path.join(root, rel))
        index.append([rel, offset, size])
        offset += size
    head = json.dumps(index, separators=(',', ':')).encode('utf-8')
    tmp = path + '.tmp'
    with open(tmp, 'wb') as out:
        out.write(b'SGPK' + struct.pack('<I', len(head)) + head)
        for rel in files:
            with open(os.path.join(root, rel), 'rb') as f:
                shutil.copyfileobj(f, out)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, rules_path, out = sys.argv[1:]
    rules = read_rules(rules_path)
    by_kind = {k: [] for k in KINDS}
    for rel in content_files(root):
        by_kind[package_of(rel, rules)].append(rel)
    os.makedirs(out, exist_ok=True)
    for kind in PACKS:
        write_pack(os.path.join(out, kind + '.pack'), root, by_kind[kind])
    for kind, folder in COPIES.items():
        dest_root = os.path.join(out, folder)
        shutil.rmtree(dest_root, ignore_errors=True)
        for rel in by_kind[kind]:
            # fonts/ is flat (the font loader asks by file name); late/ keeps the content path.
            dest = os.path.join(dest_root, os.path.basename(rel) if kind == 'fonts' else rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copyfile(os.path.join(root, rel), dest)
    listing = {k: by_kind[k] for k in sorted(KINDS)}
    with open(os.path.join(out, 'packages.json'), 'w', encoding='utf-8') as f:
        json.dump(listing, f, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
