#!/usr/bin/python3
"""Subsets the Noto fonts to the characters the game's content uses.

Reads every character of content/**/*.csv, the strings of content/**/*.json and
content/Showcase/labels.txt, adds ASCII, and writes one font per script into
content/Fonts/:

  NotoSans-Regular.ttf        Latin, Cyrillic, Greek, Vietnamese, general punctuation
  NotoSans-FirstFrame.ttf     the web page's first-frame cut of it: ASCII and the characters of
                              the English texts, the language names and the scenes' strings,
                              with the full font's glyph numbers (the rest follows the page)
  NotoSansThai-Regular.ttf    Thai
  NotoSansArabic-Regular.ttf  Arabic (with its joining and mark features)
  NotoSansCJK-{JP,KR,SC,TC}.otf   one face of the CJK collection per region

The output is reproducible (no timestamps change) so the committed fonts only
move when the content's characters do. `--check` exits 1 when the committed
fonts are out of date instead of writing them.

Run with Debian's python3 (fonttools is a Debian package): /usr/bin/python3.
"""
import argparse
import hashlib
import io
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(ROOT, "content")
OUT = os.path.join(CONTENT, "Fonts")

NOTO = "/usr/share/fonts/truetype/noto"
CJK_TTC = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
# Face numbers inside the CJK collection.
CJK_FACES = {"JP": 0, "KR": 1, "SC": 2, "TC": 3}


def is_thai(cp):
    return 0x0E00 <= cp <= 0x0E7F


def is_arabic(cp):
    return (0x0600 <= cp <= 0x06FF or 0x0750 <= cp <= 0x077F or 0x08A0 <= cp <= 0x08FF
            or 0xFB50 <= cp <= 0xFDFF or 0xFE70 <= cp <= 0xFEFF)


def is_cjk(cp):
    return (0x1100 <= cp <= 0x11FF or 0x2E80 <= cp <= 0x2FDF or 0x3000 <= cp <= 0x9FFF
            or 0xA960 <= cp <= 0xA97F or 0xAC00 <= cp <= 0xD7FF or 0xF900 <= cp <= 0xFAFF
            or 0xFE30 <= cp <= 0xFE4F or 0xFF00 <= cp <= 0xFFEF or 0x20000 <= cp <= 0x3FFFF)


def json_strings(node, out):
    if isinstance(node, str):
        out.append(node)
    elif isinstance(node, list):
        for v in node:
            json_strings(v, out)
    elif isinstance(node, dict):
        for k, v in node.items():
            out.append(k)
            json_strings(v, out)


def content_text():
    texts = []
    for dirpath, dirnames, filenames in os.walk(CONTENT):
        dirnames.sort()
        if os.path.relpath(dirpath, CONTENT).startswith("Fonts"):
            continue
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if name.endswith(".csv") or name.endswith(".txt"):
                with open(path, encoding="utf-8") as f:
                    texts.append(f.read())
            elif name.endswith(".json"):
                with open(path, encoding="utf-8") as f:
                    try:
                        json_strings(json.load(f), texts)
                    except json.JSONDecodeError as e:
                        sys.exit(f"subset_fonts: {path}: not JSON ({e})")
    return texts


# Quotes, dashes, ellipsis and the no-break space that translations reach for.
EXTRA_PUNCTUATION = {0xA0, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x00AB, 0x00BB}


def used_codepoints():
    cps = set(range(0x20, 0x7F)) | EXTRA_PUNCTUATION
    for t in content_text():
        cps |= {ord(c) for c in t if ord(c) >= 0x20}
    return cps


def split(cps):
    groups = {"latin": set(), "thai": set(), "arabic": set(), "cjk": set()}
    for cp in cps:
        if is_thai(cp):
            groups["thai"].add(cp)
        elif is_arabic(cp):
            groups["arabic"].add(cp)
        elif is_cjk(cp):
            groups["cjk"].add(cp)
        else:
            groups["latin"].add(cp)
    # Spaces and digits inside a script run are shaped with that run's font.
    common = {0x20, 0xA0} | set(range(0x30, 0x3A)) | {ord(c) for c in "!.,?:;()-%"}
    # Whole alphabets for the small scripts: the shaper decomposes some
    # characters (Thai sara am) and any word may come from a player's name.
    if groups["thai"]:
        groups["thai"] |= set(range(0x0E01, 0x0E3B)) | set(range(0x0E3F, 0x0E5C))
    if groups["arabic"]:
        groups["arabic"] |= set(range(0x0621, 0x0656)) | set(range(0x0660, 0x066E)) | {0x060C, 0x061B, 0x061F, 0x0640}
    groups["thai"] |= common
    groups["arabic"] |= common
    groups["cjk"] |= common
    return groups


def first_frame_codepoints():
    """What the web page's first frame can draw in the Latin font: ASCII, the quotes and dashes,
    the English column and the language names of the text table, and the scenes' strings."""
    sys.path.insert(0, os.path.join(ROOT, "tools"))
    import web_pack
    cps = set(range(0x20, 0x7F)) | EXTRA_PUNCTUATION
    with open(os.path.join(CONTENT, "DataTable", "LT_GameText.csv"), "rb") as f:
        first, _ = web_pack.split_columns(f.read(), "DataTable/LT_GameText.csv")
    texts = [first.decode("utf-8")]
    for dirpath, dirnames, filenames in os.walk(CONTENT):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(".json"):
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    json_strings(json.load(f), texts)
    for t in texts:
        cps |= {ord(c) for c in t if ord(c) >= 0x20}
    return split(cps)["latin"]


def subset_bytes(src, cps, font_number=None, retain_gids=False, shaper_features=False):
    options = subset.Options()
    options.retain_gids = retain_gids
    # shaper_features: only what the shaper applies unasked (the game asks for no feature),
    # which leaves out the alternates (small capitals, old-style figures) and their glyphs.
    if not shaper_features:
        options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.desubroutinize = True
    options.glyph_names = False
    options.recalc_timestamp = False
    if font_number is not None:
        options.font_number = font_number
    font = subset.load_font(src, options, dontLoadGlyphNames=True)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(cps))
    sub.subset(font)
    buf = io.BytesIO()
    subset.save_font(font, buf, options)
    return buf.getvalue()


def outputs():
    groups = split(used_codepoints())
    jobs = [
        ("NotoSans-Regular.ttf", os.path.join(NOTO, "NotoSans-Regular.ttf"), groups["latin"], None),
        ("NotoSansThai-Regular.ttf", os.path.join(NOTO, "NotoSansThai-Regular.ttf"), groups["thai"], None),
        ("NotoSansArabic-Regular.ttf", os.path.join(NOTO, "NotoSansArabic-Regular.ttf"), groups["arabic"], None),
    ]
    for region, face in CJK_FACES.items():
        jobs.append((f"NotoSansCJK-{region}.otf", CJK_TTC, groups["cjk"], face))
    for name, src, cps, face in jobs:
        if not os.path.exists(src):
            sys.exit(f"subset_fonts: source font missing: {src} (install fonts-noto-core fonts-noto-cjk)")
        data = subset_bytes(src, cps, face)
        yield name, data
        if name == "NotoSans-Regular.ttf":
            # Cut from the full subset keeping its glyph numbers, so glyphs drawn before the
            # full font lands stay right after it does.
            yield "NotoSans-FirstFrame.ttf", subset_bytes(io.BytesIO(data), first_frame_codepoints(), retain_gids=True,
                                                        shaper_features=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true", help="fail when content/Fonts is out of date")
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    stale = []
    total = 0
    for name, data in outputs():
        path = os.path.join(OUT, name)
        total += len(data)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == data:
            continue
        stale.append(name)
        if not args.check:
            with open(path, "wb") as f:
                f.write(data)
    if args.check:
        if stale:
            print("subset_fonts: out of date: " + ", ".join(stale) + " (run tools/fonts/subset_fonts.py)")
            return 1
        return 0
    print(f"subset_fonts: {len(stale)} written, {total} bytes in all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
