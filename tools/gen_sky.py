#!/usr/bin/env python3
"""Writes the showcase sky cube maps and the deck texture (standard library only).

Each cube map is one 6:1 strip of square faces in the order +x, -x, +y, -y, +z, -z,
laid out as the GL cube map convention expects for a left-handed, y-up world:
rows top first. A gradient from horizon to zenith, a sun glow and value-noise
clouds; the same seed always gives the same bytes.

    python3 tools/gen_sky.py [--size 128] [--out content/Textures]
"""
import argparse
import math
import os
import struct
import zlib

SKIES = {
    # zenith, horizon, ground, sun colour, sun direction, cloud colour, cloud amount
    "Day": ((0.20, 0.45, 0.85), (0.70, 0.85, 0.97), (0.74, 0.82, 0.93), (1.0, 0.97, 0.85), (0.3, 0.55, 0.78),
            (1.0, 1.0, 1.0), 0.55),
    "Dusk": ((0.16, 0.12, 0.35), (0.98, 0.55, 0.32), (0.25, 0.16, 0.22), (1.0, 0.65, 0.30), (-0.4, 0.08, 0.91),
             (0.95, 0.62, 0.55), 0.50),
}


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def lattice(ix, iy, iz, seed):
    h = (ix * 374761393 + iy * 668265263 + iz * 2147483647 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, z, seed):
    ix, iy, iz = math.floor(x), math.floor(y), math.floor(z)
    fx, fy, fz = x - ix, y - iy, z - iz
    fx, fy, fz = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy), fz * fz * (3 - 2 * fz)
    def lerp(a, b, t):
        return a + (b - a) * t
    c = [[[lattice(ix + i, iy + j, iz + k, seed) for k in (0, 1)] for j in (0, 1)] for i in (0, 1)]
    return lerp(lerp(lerp(c[0][0][0], c[0][0][1], fz), lerp(c[0][1][0], c[0][1][1], fz), fy),
                lerp(lerp(c[1][0][0], c[1][0][1], fz), lerp(c[1][1][0], c[1][1][1], fz), fy), fx)


def fbm(x, y, z, seed):
    total, amp, freq = 0.0, 0.5, 1.0
    for octave in range(4):
        total += amp * value_noise(x * freq, y * freq, z * freq, seed + octave)
        amp *= 0.5
        freq *= 2.03
    return total


def face_direction(face, u, v):
    # u to the right, v downwards, both in [-1, 1]; GL cube map face axes.
    return [(1, -v, -u), (-1, -v, u), (u, 1, v), (u, -1, -v), (u, -v, 1), (-u, -v, -1)][face]


def sky_colour(d, sky, seed):
    zenith, horizon, ground, sun, sun_dir, cloud, amount = sky
    n = math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)
    x, y, z = d[0] / n, d[1] / n, d[2] / n
    if y >= 0:
        t = y ** 0.6
        col = [horizon[i] + (zenith[i] - horizon[i]) * t for i in range(3)]
    else:
        t = min(1.0, -y * 4)
        col = [horizon[i] + (ground[i] - horizon[i]) * t for i in range(3)]
    sl = math.sqrt(sum(c * c for c in sun_dir))
    cos_sun = (x * sun_dir[0] + y * sun_dir[1] + z * sun_dir[2]) / sl
    glow = max(0.0, cos_sun) ** 24 * 0.6 + max(0.0, cos_sun) ** 600 * 2.0
    col = [col[i] + sun[i] * glow for i in range(3)]
    if y > 0.02:
        # Clouds on a flat layer above: project onto the plane y = 1.
        px, pz = x / y * 1.2, z / y * 1.2
        c = fbm(px + 10.0, pz * 0.6, 3.7, seed)
        cover = max(0.0, min(1.0, (c - (1.0 - amount)) * 3.0)) * min(1.0, y * 5.0)
        col = [col[i] + (cloud[i] - col[i]) * cover * 0.85 for i in range(3)]
    return [max(0, min(255, int(round(c * 255)))) for c in col]


def write_sky(name, sky, size, out, seed):
    rows = [[] for _ in range(size)]
    for face in range(6):
        for j in range(size):
            v = (j + 0.5) / size * 2 - 1
            row = rows[j]
            for i in range(size):
                u = (i + 0.5) / size * 2 - 1
                row.extend(sky_colour(face_direction(face, u, v), sky, seed))
    path = os.path.join(out, "Sky", name + ".png")
    write_png(path, size * 6, size, rows)
    return path


def write_deck(out, size=64):
    # Light planks with darker seams; tiles along the deck's length.
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            seam = i % 16 in (0, 15) or j in (0, size - 1)
            grain = 0.92 + 0.08 * math.sin(j * 0.7 + (i // 16) * 1.3)
            base = (0.55, 0.60, 0.66) if seam else (0.86 * grain, 0.89 * grain, 0.93 * grain)
            row.extend(int(round(c * 255)) for c in base)
        rows.append(row)
    path = os.path.join(out, "Deck.png")
    write_png(path, size, size, rows)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=128)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "content", "Textures"))
    a = ap.parse_args()
    os.makedirs(os.path.join(a.out, "Sky"), exist_ok=True)
    for name, sky in SKIES.items():
        print(write_sky(name, sky, a.size, a.out, a.seed))
    print(write_deck(a.out))


if __name__ == "__main__":
    main()
