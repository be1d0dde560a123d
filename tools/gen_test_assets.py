#!/usr/bin/env python3
"""Writes the small sounds and animations the engine's tests load.

  content/Sound/Test/*.wav   sine blips in the sample formats the decoder reads
  content/Gif/Test/*.gif     a four-frame animation exercising each disposal, and broken files

Everything is computed from the tables below, so running it again gives the
same bytes. Standard library only.

  python3 tools/gen_test_assets.py [content-dir]
"""
import math
import os
import struct
import sys

# ---- sounds ---------------------------------------------------------------------

# Low rates keep the files small (the web page carries the content folder).
# name: (sample format, rate, seconds, tone per channel in Hz, amplitude)
SOUNDS = {
    "blip": ("pcm16", 11025, 0.25, [880], 0.5),
    "tone_stereo": ("float32", 4000, 0.5, [440, 660], 0.25),
    "loop_1s": ("pcm16", 8000, 1.0, [220], 0.5),
}


def wav_bytes(fmt, rate, seconds, tones, amplitude):
    channels = len(tones)
    frames = int(round(rate * seconds))
    samples = []
    for i in range(frames):
        for hz in tones:
            samples.append(amplitude * math.sin(2 * math.pi * hz * i / rate))
    if fmt == "pcm16":
        tag, bits = 1, 16
        data = b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples)
    elif fmt == "float32":
        tag, bits = 3, 32
        data = b"".join(struct.pack("<f", s) for s in samples)
    else:
        raise ValueError(fmt)
    block = channels * bits // 8
    fmt_chunk = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt_chunk)) + fmt_chunk
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def corrupt_wav():
    # A RIFF/WAVE header whose fmt chunk claims more bytes than the file has.
    return b"RIFF" + struct.pack("<I", 40) + b"WAVE" + b"fmt " + struct.pack("<I", 400) + b"\x01\x00\x01\x00"


# ---- animations -----------------------------------------------------------------

PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
RED, GREEN, BLUE, WHITE = range(4)
KEEP, BACKGROUND, PREVIOUS = 1, 2, 3

# Frames of a 4x3 animation: (left, top, width, height, pixel rows, delay in 1/100 s,
# disposal, transparent index or None).
FRAMES = [
    (0, 0, 4, 3, [[RED] * 4] * 3, 10, KEEP, None),
    (1, 1, 2, 2, [[GREEN, WHITE], [GREEN, GREEN]], 20, BACKGROUND, WHITE),
    (0, 0, 1, 1, [[BLUE]], 0, PREVIOUS, None),
    (3, 2, 1, 1, [[GREEN]], 5, KEEP, None),
]


def lzw_literals(indices, min_size):
    """LZW data made of literal codes only, with a clear code before the table
    would widen the codes: every decoder reads it, and it stays simple."""
    clear = 1 << min_size
    end = clear + 1
    width = min_size + 1
    run = (1 << min_size) - 2  # literals that fit before the decoder widens its codes
    codes = [clear]
    for i, v in enumerate(indices):
        if i and i % run == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    acc = bits = 0
    out = bytearray()
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def gif_bytes(width, height, frames, palette, loop=True):
    size_bits = max(1, (len(palette) - 1).bit_length())
    table = list(palette) + [(0, 0, 0)] * ((1 << size_bits) - len(palette))
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (size_bits - 1), 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    if loop:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    min_size = max(2, size_bits)
    for left, top, w, h, rows, delay, disposal, transparent in frames:
        packed = (disposal << 2) | (1 if transparent is not None else 0)
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, packed, delay, transparent or 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, left, top, w, h, 0)
        out.append(min_size)
        out += sub_blocks(lzw_literals([v for row in rows for v in row], min_size))
    out.append(0x3B)
    return bytes(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content")
    files = {}
    for name, (fmt, rate, seconds, tones, amplitude) in SOUNDS.items():
        files["Sound/Test/%s.wav" % name] = wav_bytes(fmt, rate, seconds, tones, amplitude)
    files["Sound/Test/corrupt.wav"] = corrupt_wav()
    anim = gif_bytes(4, 3, FRAMES, PALETTE)
    files["Gif/Test/four_frames.gif"] = anim
    # Cut inside the second frame's image data.
    files["Gif/Test/truncated.gif"] = anim[: anim.index(b"\x2C\x01\x00\x01\x00") + 12]
    files["Gif/Test/not_a_gif.gif"] = b"GIF89a\x04\x00\x03\x00" + b"\xff" * 7
    for rel, data in sorted(files.items()):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (rel, len(data)))


if __name__ == "__main__":
    main()
