#!/usr/bin/env python3
"""Fails when an include points the wrong way between the layers:
platform <- engine <- game, and game never touches the windowing, graphics,
physics, font or browser libraries directly. The online service (service/)
stands apart: it includes nothing of the game and the game nothing of it."""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
THIRD_PARTY = re.compile(
    r'^(SDL2?/|SDL\.h|GL/|GLES\d*/|EGL/|KHR/|bullet/|btBullet|Bullet|BulletCollision/|BulletDynamics/|LinearMath/|'
    r'ft2build\.h|freetype|hb\.h|hb-|harfbuzz/|fribidi|emscripten)')

RULES = {
    'platform': [(re.compile(r'^(engine|game)/'), 'platform code may not include engine or game headers')],
    'engine': [(re.compile(r'^game/'), 'engine code may not include game headers')],
    'game': [(THIRD_PARTY, 'game code may not include platform libraries (go through the engine)')],
    'app': [(re.compile(r'^service/'), 'the game programs talk to the service over HTTP only')],
    # The online service is a program of its own: it shares no code with the game.
    'service': [(re.compile(r'^(engine|game|platform|app)/'), 'service code may not include game, engine or platform headers'),
                (THIRD_PARTY, 'service code may not include the game\'s platform libraries')],
}
# The game's side reaches the service over HTTP only.
for layer in ('platform', 'engine', 'game'):
    RULES[layer].append((re.compile(r'^service/'), f'{layer} code may not include service headers'))


def main(src: str) -> int:
    root = pathlib.Path(src)
    bad = []
    for path in sorted(root.rglob('*')):
        if path.suffix not in ('.h', '.hpp', '.cpp', '.cc', '.inl'):
            continue
        layer = path.relative_to(root).parts[0]
        for header in INCLUDE.findall(path.read_text(encoding='utf-8', errors='replace')):
            for pattern, why in RULES.get(layer, []):
                if pattern.search(header):
                    bad.append(f'{path}: #include {header}: {why}')
    for line in bad:
        print(line, file=sys.stderr)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else 'src'))
