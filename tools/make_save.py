#!/usr/bin/env python3
"""Writes a save file for screenshots and manual testing (a developer aid):

    python3 tools/make_save.py DATA_DIR currentAvatarTID=12 currentAvatarUnlockTID=20 gemCount=500

Fields not given keep the game's defaults (the game fills in what the file lacks). Encrypted
with the build's save key through the openssl command, in the game's stream layout.
"""
import json
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    record = {}
    for arg in sys.argv[2:]:
        key, _, value = arg.partition("=")
        record[key] = json.loads(value) if value not in ("", None) else value
    key = json.load(open(os.path.join(ROOT, "content", "Config", "build.json")))["save"]["key"].encode()
    plain = json.dumps(record, separators=(",", ":")).encode()
    b64 = subprocess.run(["openssl", "enc", "-aes-256-ecb", "-K", key.hex(), "-nosalt", "-base64", "-A"],
                         input=plain, capture_output=True, check=True).stdout.strip()
    n = len(b64)
    length = bytearray()
    while True:
        c = n & 0x7F
        n >>= 7
        length.append(c | (0x80 if n else 0))
        if not n:
            break
    stream = (b"\x00" + struct.pack("<iiii", 1, -1, 1, 0) + b"\x06" + struct.pack("<i", 1) + bytes(length) + b64
              + b"\x0b")
    os.makedirs(sys.argv[1], exist_ok=True)
    with open(os.path.join(sys.argv[1], "game.dat"), "wb") as f:
        f.write(stream)


if __name__ == "__main__":
    main()
