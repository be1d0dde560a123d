#!/usr/bin/env python3
"""Packs content/ into the web page's downloads by the rules of web/packages.txt.

    tools/web_pack.py CONTENT RULES OUT

Writes OUT/first.pack, OUT/stream.pack and OUT/extra.pack (one request each), copies the
per-file downloads to OUT/fonts/ and OUT/late/, and lists every file's package in
OUT/packages.json (tools/web_budget.sh reads it).

Files that a "jpeg <pattern>" line names ship as JPEG (cjpeg, from libjpeg-turbo-progs):
photo-like opaque images such as the sky maps are a quarter of their PNG size.

A pack is "SGPK", the length of its index (4 bytes, little-endian), the index (JSON: a list
of [path, offset, size] with offsets counted from the end of the index) and the files' bytes.
"""
import fnmatch
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

PACKS = ('first', 'stream', 'extra')
COPIES = {'fonts': 'fonts', 'late': 'late'}
KINDS = set(PACKS) | set(COPIES) | {'skip'}
JPEG_QUALITY = '88'


def read_rules(path):
    rules, jpeg = [], []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) == 2 and parts[0] == 'jpeg':
                jpeg.append(parts[1])
                continue
            if len(parts) != 2 or parts[0] not in KINDS:
                sys.exit(f'{path}:{n}: expected "<{"|".join(sorted(KINDS))}> <pattern>", got: {line}')
            rules.append((parts[0], parts[1]))
    return rules, jpeg


def png_rgb(data):
    """Width, height and RGB rows of an 8-bit RGB PNG (what tools/gen_sky.py writes); None
    for any other kind (those stay PNG)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    pos, idat, w = 8, [], 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype != 2 or interlace:
                return None
        elif kind == b'IDAT':
            idat.append(body)
        pos += 12 + length
    raw, stride, bpp = zlib.decompress(b''.join(idat)), w * 3, 3
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                p = a
            elif f == 2:
                p = b
            elif f == 3:
                p = (a + b) >> 1
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                p = 0
            line[i] = (line[i] + p) & 0xff
        out += line
        prev = line
    return w, h, bytes(out)


def to_jpeg(data):
    img = png_rgb(data)
    if img is None:
        return None
    w, h, rgb = img
    ppm = b'P6 %d %d 255\n' % (w, h) + rgb
    r = subprocess.run(['cjpeg', '-quality', JPEG_QUALITY, '-optimize'], input=ppm, capture_output=True)
    if r.returncode != 0:
        sys.exit('web_pack: cjpeg failed: ' + r.stderr.decode(errors='replace'))
    return r.stdout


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


def shipped(root, rel, jpeg):
    """The file's path and bytes as the page gets them."""
    with open(os.path.join(root, rel), 'rb') as f:
        data = f.read()
    if rel.endswith('.png') and any(fnmatch.fnmatchcase(rel, p) for p in jpeg):
        j = to_jpeg(data)
        if j is not None:
            return rel[:-4] + '.jpg', j
    return rel, data


def write_pack(path, root, files, jpeg):
    index, blobs, offset = [], [], 0
    for rel in files:
        name, data = shipped(root, rel, jpeg)
        index.append([name, offset, len(data)])
        blobs.append(data)
        offset += len(data)
    head = json.dumps(index, separators=(',', ':')).encode('utf-8')
    tmp = path + '.tmp'
    with open(tmp, 'wb') as out:
        out.write(b'SGPK' + struct.pack('<I', len(head)) + head)
        for data in blobs:
            out.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, rules_path, out = sys.argv[1:]
    rules, jpeg = read_rules(rules_path)
    by_kind = {k: [] for k in KINDS}
    for rel in content_files(root):
        by_kind[package_of(rel, rules)].append(rel)
    os.makedirs(out, exist_ok=True)
    for kind in PACKS:
        write_pack(os.path.join(out, kind + '.pack'), root, by_kind[kind], jpeg)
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
