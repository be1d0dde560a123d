#!/usr/bin/env python3
"""Fails when a screenshot is unreadable or nearly blank (fewer than N distinct colours).

A window or canvas that rendered nothing comes out as one flat colour, so counting colours
tells a drawn frame from an empty one. Stdlib only: 8-bit RGB and RGBA PNGs, not interlaced.
Usage: tools/check_screenshot.py FILE [--min-colors N]   (N defaults to 2)
"""
import argparse
import struct
import sys
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'
CHANNELS = {2: 3, 6: 4}  # colour type -> bytes per pixel at 8 bits
TYPE_NAMES = {2: 'RGB', 6: 'RGBA'}


class PngError(Exception):
    pass


def read_png(data):
    """Returns (width, height, colour_type, rows) with rows as unfiltered bytes."""
    if not data.startswith(SIGNATURE):
        raise PngError('not a PNG file')
    pos = len(SIGNATURE)
    header = None
    idat = []
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError('truncated %s chunk' % kind.decode('latin-1'))
        pos += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
    if header is None:
        raise PngError('no IHDR chunk')
    width, height, depth, ctype, _, _, interlace = header
    if depth != 8 or ctype not in CHANNELS:
        raise PngError('unsupported format (bit depth %d, colour type %d); need 8-bit RGB or RGBA'
                       % (depth, ctype))
    if interlace:
        raise PngError('interlaced PNGs are not supported')
    if width == 0 or height == 0:
        raise PngError('empty image')
    try:
        raw = zlib.decompress(b''.join(idat))
    except zlib.error as e:
        raise PngError('bad image data: %s' % e)
    bpp = CHANNELS[ctype]
    stride = width * bpp
    if len(raw) < (stride + 1) * height:
        raise PngError('image data too short')
    rows = []
    prev = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        rows.append(unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), prev, bpp))
        prev = rows[-1]
    return width, height, ctype, rows


def unfilter(ftype, line, prev, bpp):
    n = len(line)
    if ftype == 0:
        pass
    elif ftype == 1:  # Sub
        for i in range(bpp, n):
            line[i] = (line[i] + line[i - bpp]) & 0xFF
    elif ftype == 2:  # Up
        for i in range(n):
            line[i] = (line[i] + prev[i]) & 0xFF
    elif ftype == 3:  # Average
        for i in range(n):
            left = line[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
    elif ftype == 4:  # Paeth
        for i in range(n):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            if pa <= pb and pa <= pc:
                pred = a
            elif pb <= pc:
                pred = b
            else:
                pred = c
            line[i] = (line[i] + pred) & 0xFF
    else:
        raise PngError('unknown filter type %d' % ftype)
    return bytes(line)


def distinct_colours(rows, bpp):
    colours = set()
    for row in rows:
        colours.update(zip(*(row[k::bpp] for k in range(bpp))))
    return len(colours)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('file')
    parser.add_argument('--min-colors', type=int, default=2, metavar='N')
    args = parser.parse_args(argv)
    try:
        with open(args.file, 'rb') as f:
            width, height, ctype, rows = read_png(f.read())
    except (OSError, PngError) as e:
        print('check_screenshot: %s: cannot read: %s' % (args.file, e))
        return 1
    count = distinct_colours(rows, CHANNELS[ctype])
    ok = count >= args.min_colors
    print('check_screenshot: %s: %dx%d %s, %d distinct colours (need %d): %s'
          % (args.file, width, height, TYPE_NAMES[ctype], count, args.min_colors,
             'ok' if ok else 'too few'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
