#!/usr/bin/env python3
"""Packs content/ into the web page's downloads by the rules of web/packages.txt.

    tools/web_pack.py CONTENT RULES OUT

Writes OUT/first.pack, OUT/stream.pack and OUT/extra.pack (one request each), copies the
per-file downloads to OUT/fonts/ and OUT/late/, and lists every file's package in
OUT/packages.json (tools/web_budget.sh reads it).

A "columns <pattern>" line names text tables with a column per language (LT_GameText.csv): the
first frame's copy keeps the English column and the row of every language's own name
(LanguageText); each other language's column goes to late/ as "<table>.<column>.csv" (the four
heading lines and "TID,text" rows), fetched when that language is chosen.

Files that a "jpeg <pattern>" line names ship as JPEG (cjpeg, from libjpeg-turbo-progs):
photo-like opaque images such as the sky maps are a quarter of their PNG size.

JSON files inside a pack lose their indentation (json.dumps of what json.loads read).

PNGs inside a pack keep their pixels uncompressed (stored deflate blocks): the pack travels
Brotli-compressed, and Brotli over the filtered pixels of the flat UI sprites beats deflate
(~12 KB less for the first frame; the page decodes them faster too). Large flat images (the
panels and sheets, whose pixels deflate two hundredfold or more) stay deflated all the same:
they are most of a pack's raw bytes (first.pack 3.4 -> 1.9 MB raw for under 1 KB more
Brotli), and a repeat visit reads those from the offline copy before the game can start.
Other large images (photos, screenshots) stay stored: Brotli finds what they share.
An RGBA image whose every pixel is gray ships as gray and alpha (the same pixels once decoded
to four channels, ~3 KB less for the first frame).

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


HEADING_LINES = 4            # lines before the rows in a data table (GameDataGenerator)
KEPT_COLUMN = 'Eng'          # the language every page starts with
KEPT_ROWS = ('LanguageText',)  # read in every language (the language list)


def read_rules(path):
    rules, jpeg, columns = [], [], []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) == 2 and parts[0] == 'jpeg':
                jpeg.append(parts[1])
                continue
            if len(parts) == 2 and parts[0] == 'columns':
                columns.append(parts[1])
                continue
            if len(parts) != 2 or parts[0] not in KINDS:
                sys.exit(f'{path}:{n}: expected "<{"|".join(sorted(KINDS))}> <pattern>", got: {line}')
            rules.append((parts[0], parts[1]))
    return rules, jpeg, columns


def split_cells(line):
    """A table line's cells, read as the game reads them (GameDataGenerator::SplitString): a
    double quote toggles quoting, CR or an unquoted comma ends a cell."""
    cells, cell, quoted = [], '', False
    for c in line:
        if c == '"':
            quoted = not quoted
        elif c == '\r' or (c == ',' and not quoted):
            cells.append(cell)
            cell, quoted = '', False
        else:
            cell += c
    return cells


def join_cells(cells):
    return ','.join('"' + c + '"' if ',' in c else c for c in cells) + '\r\n'


def split_columns(data, rel):
    """The first frame's copy of a per-language table and {column: its own file}."""
    lines = data.decode('utf-8').split('\n')
    rows = [split_cells(l) for l in lines if l]
    names = rows[0]
    if KEPT_COLUMN not in names:
        sys.exit(f'web_pack: {rel}: no {KEPT_COLUMN} column')
    keep = names.index(KEPT_COLUMN)
    first, per_column = [], {name: [] for name in names[1:] if name != KEPT_COLUMN}
    for i, cells in enumerate(rows):
        if len(cells) != len(names):
            sys.exit(f'web_pack: {rel} line {i + 1}: {len(cells)} cells, {len(names)} expected')
        heading = i < HEADING_LINES
        whole = heading or cells[0] in KEPT_ROWS
        first.append(join_cells([c if (j in (0, keep) or whole) else '' for j, c in enumerate(cells)]))
        for j, name in enumerate(names):
            if name in per_column and (heading or (cells[j] and cells[0] not in KEPT_ROWS)):
                per_column[name].append(join_cells([cells[0], cells[j]]))
    return ''.join(first).encode('utf-8'), {k: ''.join(v).encode('utf-8') for k, v in per_column.items()}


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


def shipped(root, rel, jpeg, columns=()):
    """The file's path and bytes as the page gets them."""
    with open(os.path.join(root, rel), 'rb') as f:
        data = f.read()
    if any(fnmatch.fnmatchcase(rel, p) for p in columns):
        return rel, split_columns(data, rel)[0]
    if rel.endswith('.json'):
        return rel, compact_json(data, rel)
    if rel.endswith('.png') and any(fnmatch.fnmatchcase(rel, p) for p in jpeg):
        j = to_jpeg(data)
        if j is not None:
            return rel[:-4] + '.jpg', j
    return rel, data


def compact_json(data, rel):
    """The same JSON without its indentation (a quarter of the packs' raw bytes, less to parse;
    every number reads back as the same double, keys keep their order)."""
    try:
        value = json.loads(data.decode('utf-8'))
    except ValueError as e:
        sys.exit(f'web_pack: {rel}: not JSON ({e})')
    return json.dumps(value, separators=(',', ':'), ensure_ascii=False, allow_nan=False).encode('utf-8')


STORED_PNG_LIMIT = 64 * 1024  # larger flat images stay deflated (see above)
FLAT_RATIO = 200              # ... when deflate shrinks their pixels this many times


def png_stored(data):
    """The same PNG with its image data in stored (uncompressed) deflate blocks, or deflated
    when it is large and flat (STORED_PNG_LIMIT, FLAT_RATIO)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return data
    chunks, pos = [], 8
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    pixels = zlib.decompress(b''.join(b for k, b in chunks if k == b'IDAT'))
    header = dict(chunks).get(b'IHDR')
    # Only a bare image: chunks such as bKGD or sBIT are laid out per colour type.
    bare = {k for k, _ in chunks} <= {b'IHDR', b'IDAT', b'IEND'}
    gray = gray_alpha(header, pixels) if header and bare else None
    if gray is not None:
        header, pixels = gray
        chunks = [(k, header if k == b'IHDR' else b) for k, b in chunks]
    deflated = zlib.compress(pixels, 9) if len(pixels) > STORED_PNG_LIMIT else None
    if deflated is not None and len(deflated) * FLAT_RATIO <= len(pixels):
        pixels = deflated
    else:
        pixels = zlib.compress(pixels, 0)
    out, placed = bytearray(data[:8]), False
    for kind, body in chunks:
        if kind == b'IDAT':
            if placed:
                continue
            body, placed = pixels, True
        out += struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    return bytes(out)


def gray_alpha(header, pixels):
    """The IHDR and unfiltered rows of an 8-bit RGBA image as gray and alpha, when every pixel
    is gray (the UI sprites are white shapes in their alpha) and every row is stored unfiltered;
    None otherwise. The decoder asked for four channels gives back the same pixels; Brotli
    packs the two channels ~15 % smaller than the four."""
    w, h, depth, ctype, comp, filt, interlace = struct.unpack('>IIBBBBB', header)
    stride = w * 4 + 1
    if depth != 8 or ctype != 6 or interlace or len(pixels) != stride * h:
        return None
    out = bytearray()
    for y in range(h):
        row = pixels[y * stride:(y + 1) * stride]
        if row[0] != 0:
            return None
        r, g, b, a = row[1::4], row[2::4], row[3::4], row[4::4]
        if r != g or r != b:
            return None
        la = bytearray(w * 2)
        la[0::2], la[1::2] = r, a
        out += b'\0' + la
    return struct.pack('>IIBBBBB', w, h, 8, 4, comp, filt, interlace), bytes(out)


def write_pack(path, root, files, jpeg, columns):
    index, blobs, offset = [], [], 0
    for rel in files:
        name, data = shipped(root, rel, jpeg, columns)
        if name.endswith('.png'):
            data = png_stored(data)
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
    rules, jpeg, columns = read_rules(rules_path)
    by_kind = {k: [] for k in KINDS}
    for rel in content_files(root):
        by_kind[package_of(rel, rules)].append(rel)
    os.makedirs(out, exist_ok=True)
    for kind in PACKS:
        write_pack(os.path.join(out, kind + '.pack'), root, by_kind[kind], jpeg, columns)
    for kind, folder in COPIES.items():
        dest_root = os.path.join(out, folder)
        shutil.rmtree(dest_root, ignore_errors=True)
        for rel in by_kind[kind]:
            # fonts/ is flat (the font loader asks by file name); late/ keeps the content path.
            dest = os.path.join(dest_root, os.path.basename(rel) if kind == 'fonts' else rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copyfile(os.path.join(root, rel), dest)
    # The other languages' columns of the per-language tables that travel in a pack.
    for kind in PACKS:
        for rel in by_kind[kind]:
            if not any(fnmatch.fnmatchcase(rel, p) for p in columns):
                continue
            with open(os.path.join(root, rel), 'rb') as f:
                _, per_column = split_columns(f.read(), rel)
            for name, data in per_column.items():
                dest = os.path.join(out, 'late', rel[:-len('.csv')] + '.' + name + '.csv')
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                with open(dest, 'wb') as f:
                    f.write(data)
    listing = {k: by_kind[k] for k in sorted(KINDS)}
    with open(os.path.join(out, 'packages.json'), 'w', encoding='utf-8') as f:
        json.dump(listing, f, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
