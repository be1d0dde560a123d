#!/usr/bin/env python3
"""Writes the game's sound effects and its music.

  content/Sound/Effect/*.ogg     short effects and two seamless loops, 44.1 kHz mono, through oggenc
  content/Sound/BGM/BGM_Lumetta.ogg
                                 a calm 16-bar loop, encoded by oggenc (vorbis-tools) with a
                                 fixed serial number so the bytes come out the same every time

Everything is synthesised from the recipes below (sines, FM bells, filtered noise from a
fixed-seed generator), so a rerun gives the same bytes. Before writing, every sound is
measured: peak at -3 dBFS, no DC, silent edges on one-shots, and for loops a seam that is no
bigger a step than the sound makes anywhere else. Standard library only.

  /usr/bin/python3 tools/gen_sounds.py [--check] [--content DIR]

--check writes nothing and fails when a committed file differs from what would be written.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

RATE = 44100
TAU = 2.0 * math.pi
PEAK = 10 ** (-3 / 20)       # -3 dBFS
OGG_SERIAL = 20261223        # fixed: oggenc otherwise draws a random stream serial
EFFECT_OGG_QUALITY = "3"
OGG_QUALITY = "2"
MAX_EFFECT_SECONDS = 1.0


# ---- building blocks -------------------------------------------------------------

class Noise:
    """xorshift32: the same white noise on every machine."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 2147483648.0 - 1.0

    def block(self, n):
        return [self.next() for _ in range(n)]


def count(seconds):
    return int(round(seconds * RATE))


def note(name):
    """'A4' -> 440 Hz, equal temperament; sharps as '#'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    return 440.0 * 2 ** ((semis + 12 * (int(rest) - 4)) / 12)


def mix_into(buf, sig, start=0, gain=1.0, wrap=False):
    n = len(buf)
    for i, v in enumerate(sig):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        buf[j] += gain * v


def decay(n, tau, attack=0.002):
    """Exponential decay with a short linear attack (no click on the onset)."""
    a = max(1, count(attack))
    k = math.exp(-1.0 / (tau * RATE))
    out = [0.0] * n
    e = 1.0
    for i in range(n):
        out[i] = e * (i / a if i < a else 1.0)
        e *= k
    return out


def glide(f0, f1, n, curve=1.0):
    """Phases of a tone gliding exponentially from f0 to f1 over n samples."""
    out = [0.0] * n
    ph = 0.0
    ratio = f1 / f0
    for i in range(n):
        out[i] = ph
        x = (i / n) ** curve
        ph += TAU * f0 * ratio ** x / RATE
    return out


def lowpass(sig, fc):
    """One-pole low-pass; fc may be a number or a list per sample."""
    out = [0.0] * len(sig)
    y = 0.0
    per_sample = isinstance(fc, list)
    a = 1.0 - math.exp(-TAU * (fc if not per_sample else 1000.0) / RATE)
    for i, x in enumerate(sig):
        if per_sample:
            a = 1.0 - math.exp(-TAU * fc[i] / RATE)
        y += a * (x - y)
        out[i] = y
    return out


def lowpass_circular(sig, fc):
    """The same filter over a loop: settled on the loop's end first, so the start runs on from it."""
    warm = min(len(sig), count(0.05))
    y = 0.0
    a = 1.0 - math.exp(-TAU * fc / RATE)
    for x in sig[-warm:]:
        y += a * (x - y)
    out = [0.0] * len(sig)
    for i, x in enumerate(sig):
        y += a * (x - y)
        out[i] = y
    return out


def highpass(sig, fc):
    low = lowpass(sig, fc)
    return [x - l for x, l in zip(sig, low)]


def bandpass(sig, fc, q=1.0):
    """State-variable band-pass (Chamberlin); fc a number or a list per sample (< RATE / 6)."""
    out = [0.0] * len(sig)
    low = band = 0.0
    damp = 1.0 / q
    per_sample = isinstance(fc, list)
    f = 2.0 * math.sin(math.pi * (fc if not per_sample else 1000.0) / RATE)
    for i, x in enumerate(sig):
        if per_sample:
            f = 2.0 * math.sin(math.pi * fc[i] / RATE)
        high = x - low - damp * band
        band += f * high
        low += f * band
        out[i] = band
    return out


def bell(freq, seconds, tau=0.35, partials=((1.0, 1.0), (2.0, 0.35), (3.0, 0.12), (4.16, 0.05))):
    """A soft chime: a few partials, the higher ones dying faster."""
    n = count(seconds)
    out = [0.0] * n
    for ratio, amp in partials:
        f = freq * ratio
        if f >= RATE * 0.45:
            continue
        env = decay(n, tau / ratio ** 0.7, attack=0.002)
        w = TAU * f / RATE
        for i in range(n):
            out[i] += amp * env[i] * math.sin(w * i)
    return out


def fm_bell(freq, seconds, tau=0.5, index=2.0, index_tau=0.12, ratio=1.0, attack=0.004):
    """A two-operator FM tone: bright at the strike, mellow as it rings."""
    n = count(seconds)
    env = decay(n, tau, attack)
    ki = math.exp(-1.0 / (index_tau * RATE))
    wc = TAU * freq / RATE
    wm = wc * ratio
    out = [0.0] * n
    ix = index
    for i in range(n):
        out[i] = env[i] * math.sin(wc * i + (ix + 0.2) * math.sin(wm * i))
        ix *= ki
    return out


def shape(sig, fade_in=0.002, fade_out=0.02):
    """Silent edges: a raised-cosine fade at both ends."""
    n = len(sig)
    a, b = count(fade_in), count(fade_out)
    out = list(sig)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    if n:
        out[0] = out[-1] = 0.0
    return out


def dc_block(sig, fc=20.0):
    return highpass(sig, fc)


def normalise(sig, peak=PEAK):
    m = max(abs(v) for v in sig)
    return [v * peak / m for v in sig] if m > 0 else sig


def crossfade_loop(sig, n):
    """sig is n + x samples of a sound that repeats every n; folds the tail over the head with
    an equal-power fade so the end runs into the start."""
    x = len(sig) - n
    out = sig[:n]
    for i in range(x):
        t = (i + 0.5) / x
        out[i] = sig[i] * math.sin(0.5 * math.pi * t) + sig[n + i] * math.cos(0.5 * math.pi * t)
    return out


def rotate_to_zero_crossing(sig, window=None):
    """Rotates a loop so it starts on a rising zero crossing (a clean first start); rotation keeps
    the seam as smooth as it was. `window` limits the search to that many samples either side of
    the start (music keeps its downbeat)."""
    n = len(sig)
    best, best_k = None, 0
    ks = range(n) if window is None else [k % n for k in range(-window, window + 1)]
    for k in ks:
        a, b = sig[k - 1], sig[k]
        if a < 0.0 <= b:
            score = abs(a) + abs(b)
            if best is None or score < best:
                best, best_k = score, k
    return sig[best_k:] + sig[:best_k]


def finish_loop(sig, window=None):
    mean = sum(sig) / len(sig)
    return normalise(rotate_to_zero_crossing([v - mean for v in sig], window))


def trim_tail(sig, floor_db=-54.0):
    """Cuts a ringing tail where it has sunk below floor_db of the peak (the web page carries
    every byte); the fade that follows still ends it smoothly."""
    limit = max(abs(v) for v in sig) * 10 ** (floor_db / 20)
    last = max((i for i, v in enumerate(sig) if abs(v) > limit), default=len(sig) - 1)
    return sig[:min(len(sig), last + count(0.01))]


def finish_effect(sig, fade_out=0.02):
    return normalise(shape(trim_tail(dc_block(sig)), fade_out=fade_out))


# ---- sound effects ----------------------------------------------------------------

def uibutton():
    n = count(0.09)
    ph = glide(1900.0, 1150.0, n, curve=0.5)
    env = decay(n, 0.018, attack=0.001)
    tone = [env[i] * (math.sin(ph[i]) + 0.25 * math.sin(2 * ph[i])) for i in range(n)]
    tick = lowpass(Noise(11).block(n), 3500.0)
    tick_env = decay(n, 0.003, attack=0.0005)
    return finish_effect([tone[i] + 0.5 * tick[i] * tick_env[i] for i in range(n)], fade_out=0.015)


def gamestart():
    buf = [0.0] * count(0.8)
    for k, name in enumerate(["C5", "E5", "G5", "C6"]):
        mix_into(buf, fm_bell(note(name), 0.8 - 0.07 * k, tau=0.28, index=1.6), count(0.07 * k), 0.8)
    # a soft lift under the notes
    n = len(buf)
    fc = [500.0 + 3500.0 * (i / n) for i in range(n)]
    air = bandpass(Noise(12).block(n), fc, q=1.5)
    env = [math.sin(math.pi * min(1.0, i / n * 1.6)) ** 2 for i in range(n)]
    mix_into(buf, [air[i] * env[i] for i in range(n)], 0, 0.25)
    return finish_effect(buf, fade_out=0.05)


def gameover():
    buf = [0.0] * count(1.0)
    steps = [("E5", 0.0), ("C5", 0.17), ("A4", 0.34)]
    for name, at in steps:
        mix_into(buf, fm_bell(note(name), 0.6, tau=0.3, index=1.2), count(at), 0.7)
    # the last note sinks a little as it fades
    n = count(0.5)
    ph = glide(note("G4"), note("G4") * 0.94, n, curve=1.5)
    env = decay(n, 0.22, attack=0.006)
    mix_into(buf, [env[i] * (math.sin(ph[i]) + 0.2 * math.sin(2 * ph[i])) for i in range(n)], count(0.5), 0.8)
    return finish_effect(buf, fade_out=0.06)


def land_combo():
    buf = [0.0] * count(0.55)
    mix_into(buf, bell(note("A5"), 0.55, tau=0.3), 0, 0.8)
    mix_into(buf, bell(note("E6"), 0.52, tau=0.25), count(0.03), 0.55)
    return finish_effect(buf, fade_out=0.05)


def land_normal():
    n = count(0.22)
    ph = glide(420.0, 240.0, n, curve=0.4)
    env = decay(n, 0.045, attack=0.001)
    body = [env[i] * math.sin(ph[i]) for i in range(n)]
    tap = lowpass(Noise(21).block(n), 1400.0)
    tap_env = decay(n, 0.012, attack=0.0005)
    return finish_effect([body[i] + 0.9 * tap[i] * tap_env[i] for i in range(n)], fade_out=0.03)


def land_negative():
    n = count(0.4)
    ph = glide(170.0, 60.0, n, curve=0.35)
    env = decay(n, 0.11, attack=0.002)
    body = [env[i] * (math.sin(ph[i]) + 0.3 * math.sin(2 * ph[i])) for i in range(n)]
    # a dull knock above the thud, so small speakers hear it too
    kph = glide(330.0, 190.0, n, curve=0.3)
    kenv = decay(n, 0.04, attack=0.001)
    knock = [kenv[i] * math.sin(kph[i]) for i in range(n)]
    thump = lowpass(lowpass(Noise(22).block(n), 700.0), 700.0)
    t_env = decay(n, 0.03, attack=0.001)
    return finish_effect([body[i] + 0.6 * knock[i] + 2.0 * thump[i] * t_env[i] for i in range(n)], fade_out=0.05)


def boost_equip():
    buf = [0.0] * count(0.6)
    mix_into(buf, fm_bell(note("G5"), 0.3, tau=0.12, index=1.5, ratio=3.5), 0, 0.6)
    mix_into(buf, fm_bell(note("D6"), 0.5, tau=0.2, index=1.5, ratio=3.5), count(0.08), 0.6)
    n = len(buf)
    shimmer = highpass(Noise(31).block(n), 6000.0)
    env = decay(n, 0.12, attack=0.03)
    mix_into(buf, [shimmer[i] * env[i] for i in range(n)], count(0.05), 0.25)
    return finish_effect(buf, fade_out=0.05)


def booster_start():
    n = count(0.9)
    ph = glide(180.0, 760.0, n, curve=1.3)
    env = [min(1.0, i / count(0.08)) * (1.0 - max(0.0, (i - count(0.6)) / (n - count(0.6)))) ** 2 for i in range(n)]
    saw = [sum(math.sin(h * ph[i]) / h for h in (1, 2, 3, 4, 5)) for i in range(n)]
    fc = [600.0 + 3400.0 * (i / n) ** 1.3 for i in range(n)]
    tone = lowpass(saw, fc)
    whoosh = bandpass(Noise(41).block(n), [400.0 + 2600.0 * (i / n) for i in range(n)], q=2.0)
    return finish_effect([env[i] * (tone[i] + 0.5 * whoosh[i]) for i in range(n)], fade_out=0.05)


def booster_loop():
    """1 s of hum: every partial and wobble makes whole cycles in the loop."""
    length = 1.0
    n = count(length)
    tail = count(0.25)
    total = n + tail
    out = [0.0] * total
    # (Hz, amplitude): 220 and a 222 Hz twin beat twice a second; 110 under them for body
    for f, a in ((110, 0.35), (220, 1.0), (222, 0.5), (440, 0.6), (660, 0.25), (880, 0.1)):
        w = TAU * f / RATE
        for i in range(total):
            out[i] += a * math.sin(w * i)
    trem = [1.0 - 0.12 * (1 - math.cos(TAU * 4 * i / n)) for i in range(total)]
    air = bandpass(Noise(42).block(total), 1800.0, q=0.8)
    mixed = [trem[i] * out[i] + 0.25 * air[i] for i in range(total)]
    return finish_loop(crossfade_loop(mixed, n))


def speed_wind_loop():
    """2 s of soft wind: filtered noise whose colour and swell make whole cycles in the loop."""
    n = count(2.0)
    tail = count(0.4)
    total = n + tail
    fc = [650.0 + 300.0 * math.sin(TAU * i / n) + 120.0 * math.sin(TAU * 3 * i / n + 1.0) for i in range(total)]
    noise = Noise(43).block(total)
    body = lowpass(bandpass(noise, fc, q=1.2), 2500.0)
    swell = [0.75 + 0.25 * math.sin(TAU * 2 * i / n) for i in range(total)]
    hiss = highpass(bandpass(Noise(44).block(total), 3200.0, q=0.7), 1500.0)
    mixed = [swell[i] * body[i] + 0.08 * hiss[i] for i in range(total)]
    return finish_loop(crossfade_loop(mixed, n))


def get_jewelry():
    buf = [0.0] * count(0.4)
    for k, name in enumerate(["E6", "G6", "B6"]):
        mix_into(buf, bell(note(name), 0.35, tau=0.12 + 0.03 * k), count(0.035 * k), 0.55)
    n = len(buf)
    sparkle = highpass(Noise(51).block(n), 7000.0)
    env = decay(n, 0.05, attack=0.005)
    mix_into(buf, [sparkle[i] * env[i] for i in range(n)], count(0.06), 0.2)
    return finish_effect(buf, fade_out=0.04)


def jumpup():
    n = count(0.45)
    fc = [300.0 + 2400.0 * (i / n) ** 0.8 for i in range(n)]
    whoosh = bandpass(Noise(61).block(n), fc, q=2.2)
    env = [math.sin(math.pi * min(1.0, i / n)) ** 1.5 for i in range(n)]
    ph = glide(260.0, 620.0, n, curve=0.7)
    tone_env = decay(n, 0.15, attack=0.01)
    return finish_effect([env[i] * whoosh[i] + 0.35 * tone_env[i] * math.sin(ph[i]) for i in range(n)],
                         fade_out=0.05)


def unlock():
    buf = [0.0] * count(0.95)
    for k, name in enumerate(["C5", "E5", "G5", "C6", "E6"]):
        mix_into(buf, fm_bell(note(name), 0.4, tau=0.15, index=1.4), count(0.045 * k), 0.45)
    at = count(0.25)
    for name in ("C6", "E6", "G6"):
        mix_into(buf, bell(note(name), 0.7, tau=0.32), at, 0.35)
    n = len(buf)
    sparkle = highpass(Noise(71).block(n), 6500.0)
    env = decay(n, 0.18, attack=0.05)
    mix_into(buf, [sparkle[i] * env[i] for i in range(n)], at, 0.15)
    return finish_effect(buf, fade_out=0.08)


def fireworks():
    n = count(0.9)
    buf = [0.0] * n
    pop = lowpass(Noise(81).block(n), 2200.0)
    pop_env = decay(n, 0.045, attack=0.001)
    ph = glide(110.0, 55.0, n, curve=0.4)
    thump_env = decay(n, 0.08, attack=0.001)
    for i in range(n):
        buf[i] = 1.6 * pop[i] * pop_env[i] + 0.7 * thump_env[i] * math.sin(ph[i])
    # crackles: tiny bright bursts, fewer and softer as the sparks fall
    rnd = Noise(82)
    crackle = highpass(Noise(83).block(count(0.004)), 2500.0)
    click = [crackle[i] * (1.0 - i / len(crackle)) for i in range(len(crackle))]
    for k in range(28):
        t = 0.14 + 0.66 * ((k + 0.5 * (rnd.next() + 1.0)) / 28) ** 1.4
        mix_into(buf, click, count(t), 0.5 * (1.0 - 0.8 * (t - 0.14) / 0.66))
    return finish_effect(buf, fade_out=0.08)


# file name (without extension) -> (recipe, loops)
EFFECTS = {
    "lumetta_Button_01": (uibutton, False),
    "lumetta_StartPlay": (gamestart, False),
    "lumetta_Death_01": (gameover, False),
    "lumetta_land_combo": (land_combo, False),
    "lumetta_land_normal": (land_normal, False),
    "lumetta_land_negative": (land_negative, False),
    "lumetta_Boost_Equip": (boost_equip, False),
    "lumetta_booster_start": (booster_start, False),
    "lumetta_booster_loop": (booster_loop, True),
    "lumetta_speed_wind_loop": (speed_wind_loop, True),
    "lumetta_get_jewelry": (get_jewelry, False),
    "lumetta_jumpup": (jumpup, False),
    "lumetta_Unlock": (unlock, False),
    "lumetta_Fireworks - Pow002": (fireworks, False),
}


# ---- music ------------------------------------------------------------------------

BPM = 90
BEAT = 60.0 / BPM
BARS = 16
MUSIC_SECONDS = BARS * 4 * BEAT
# Internal rate of the slow parts (pad, bass), brought up to RATE by interpolation.
PAD_DIV = 2

# (first beat, beats, pad voicing, bass root)
CHORDS = [
    (0, 8, ["C4", "E4", "G4", "B4"], "C2"),
    (8, 8, ["A3", "C4", "E4", "G4"], "A1"),
    (16, 8, ["F3", "A3", "C4", "E4"], "F2"),
    (24, 8, ["G3", "B3", "D4", "E4"], "G2"),
    (32, 8, ["F3", "A3", "C4", "E4"], "F2"),
    (40, 8, ["E3", "G3", "B3", "D4"], "E2"),
    (48, 8, ["D3", "F3", "A3", "C4"], "D2"),
    (56, 4, ["G3", "C4", "D4", "F4"], "G2"),
    (60, 4, ["G3", "B3", "D4", "F4"], "G2"),
]

# (beat, beats, note) on the C major pentatonic
MELODY = [
    (0, 1.5, "E5"), (1.5, 0.5, "G5"), (2, 1, "A5"), (3, 1, "G5"), (4, 2, "E5"), (6, 1, "D5"),
    (8, 1.5, "C5"), (9.5, 0.5, "D5"), (10, 1, "E5"), (11, 1, "G5"), (12, 3, "A5"),
    (16, 1, "A5"), (17, 1, "C6"), (18, 1, "A5"), (19, 1, "G5"), (20, 2.5, "E5"), (22.5, 0.5, "D5"), (23, 1, "E5"),
    (24, 1.5, "D5"), (25.5, 0.5, "E5"), (26, 1, "G5"), (27, 1, "D5"), (28, 3, "D5"),
    (32, 1.5, "C6"), (33.5, 0.5, "A5"), (34, 1, "G5"), (35, 1, "A5"), (36, 2, "C6"), (38, 1, "D6"), (39, 1, "C6"),
    (40, 3, "G5"), (43, 0.5, "E5"), (43.5, 0.5, "G5"), (44, 1, "A5"), (45, 1, "G5"), (46, 2, "E5"),
    (48, 1.5, "D5"), (49.5, 0.5, "E5"), (50, 1, "A5"), (51, 1, "G5"), (52, 1.5, "E5"), (53.5, 0.5, "D5"), (54, 2, "C5"),
    (56, 1, "D5"), (57, 1, "E5"), (58, 3, "G5"), (63, 1, "D5"),
]

# Echo of the melody: (delay in beats, gain)
ECHO = [(0.75, 0.3), (1.5, 0.12), (2.25, 0.05)]


def pad_note(freq, seconds, rate):
    """A soft pad: a few harmonics through a wavetable, slow swell and release, a gentle
    vibrato so held chords breathe."""
    size = 2048
    table = [math.sin(TAU * k / size) + 0.28 * math.sin(2 * TAU * k / size) + 0.08 * math.sin(3 * TAU * k / size)
             for k in range(size)]
    release = 1.2
    n = int(round((seconds + release) * rate))
    hold = int(round(seconds * rate))
    att = int(round(0.9 * rate))
    rel = n - hold
    out = [0.0] * n
    ph = 0.0
    inc = freq * size / rate
    vib = TAU * 4.8 / rate
    for i in range(n):
        if i < att:
            e = 0.5 - 0.5 * math.cos(math.pi * i / att)
        elif i < hold:
            e = 1.0
        else:
            e = 0.5 + 0.5 * math.cos(math.pi * (i - hold) / rel)
        out[i] = e * table[int(ph) & (size - 1)]
        ph += inc * (1.0 + 0.0015 * math.sin(vib * i))
    return out


def bass_note(freq, seconds, rate):
    n = int(round(seconds * rate))
    k = math.exp(-1.0 / (0.55 * rate))
    a = int(0.008 * rate)
    w = TAU * freq / rate
    out = [0.0] * n
    e = 1.0
    for i in range(n):
        x = w * i
        out[i] = e * min(1.0, i / a) * (math.sin(x) + 0.5 * math.sin(2 * x) + 0.2 * math.sin(3 * x))
        e *= k
    fade = min(n, int(0.05 * rate))
    for i in range(fade):
        out[n - 1 - i] *= i / fade
    return out


def upsample(sig, factor, n):
    """Linear interpolation up by `factor` into n samples, the slow track being circular."""
    m = len(sig)
    out = [0.0] * n
    for i in range(n):
        p = i / factor
        j = int(p)
        t = p - j
        a = sig[j % m]
        b = sig[(j + 1) % m]
        out[i] = a + (b - a) * t
    return out


def music():
    n = count(MUSIC_SECONDS)
    slow_rate = RATE // PAD_DIV
    slow_n = n // PAD_DIV
    slow = [0.0] * slow_n
    beat_slow = BEAT * slow_rate

    # pad and bass: sounds that reach past the end ring on into the start (the loop is circular)
    for first, beats, voicing, root in CHORDS:
        start = int(round(first * beat_slow))
        for name in voicing:
            mix_into(slow, pad_note(note(name), beats * BEAT, slow_rate), start, 0.075, wrap=True)
        for b in range(0, beats, 2):
            f = note(root) * (1.5 if b % 4 == 2 else 1.0)  # root, then its fifth
            mix_into(slow, bass_note(f, 2 * BEAT, slow_rate), start + int(round(b * beat_slow)), 0.2, wrap=True)
    buf = upsample(slow, PAD_DIV, n)

    beat = BEAT * RATE
    cache = {}

    def rendered(kind, freq, seconds):
        key = (kind, round(freq, 3), round(seconds, 4))
        if key not in cache:
            if kind == "lead":
                cache[key] = fm_bell(freq, seconds, tau=0.7, index=1.5, index_tau=0.18, attack=0.006)
            else:
                cache[key] = fm_bell(freq, seconds, tau=0.22, index=0.8, index_tau=0.08, attack=0.003)
            s = cache[key]
            fade = count(0.12)
            for i in range(min(fade, len(s))):
                s[len(s) - 1 - i] *= i / fade
        return cache[key]

    # melody with its echo
    for at, beats, name in MELODY:
        s = rendered("lead", note(name), beats * BEAT + 0.35)
        start = int(round(at * beat))
        mix_into(buf, s, start, 0.2, wrap=True)
        for delay, g in ECHO:
            mix_into(buf, s, start + int(round(delay * beat)), 0.2 * g, wrap=True)

    # the second half: soft eighth-note arpeggios of the chord, an octave up
    pattern = [0, 2, 1, 3, 2, 1, 3, 2]
    for first, beats, voicing, _ in CHORDS:
        if first < 32:
            continue
        for e in range(beats * 2):
            name = voicing[pattern[e % len(pattern)]]
            f = note(name) * 2
            s = rendered("arp", f, 0.45)
            accent = 1.0 if e % 2 == 0 else 0.7
            mix_into(buf, s, int(round((first + e * 0.5) * beat)), 0.05 * accent, wrap=True)

    # light percussion: a shaker on the off-beats throughout, a soft kick from bar 5
    shaker_n = count(0.06)
    shaker = highpass(highpass(Noise(91).block(shaker_n), 5000.0), 5000.0)
    env = decay(shaker_n, 0.014, attack=0.004)
    shaker = [shaker[i] * env[i] for i in range(shaker_n)]
    kick_n = count(0.3)
    ph = glide(95.0, 42.0, kick_n, curve=0.35)
    kenv = decay(kick_n, 0.09, attack=0.002)
    kick = [kenv[i] * math.sin(ph[i]) for i in range(kick_n)]
    snap_n = count(0.12)
    snap = bandpass(Noise(92).block(snap_n), 1800.0, q=1.4)
    senv = decay(snap_n, 0.03, attack=0.002)
    snap = [snap[i] * senv[i] for i in range(snap_n)]
    for b in range(BARS * 4):
        pos = int(round(b * beat))
        mix_into(buf, shaker, pos + int(round(0.5 * beat)), 0.05 if b % 2 else 0.035, wrap=True)
        if b >= 16 and b % 2 == 0:
            mix_into(buf, kick, pos, 0.3, wrap=True)
        if b >= 32 and b % 4 == 3:
            mix_into(buf, snap, pos, 0.06, wrap=True)

    buf = lowpass_circular(buf, 12000.0)  # a last softening
    return finish_loop(buf, window=count(0.004))


# ---- files and checks ------------------------------------------------------------------

def wav_bytes(samples):
    pcm = struct.pack("<%dh" % len(samples), *(max(-32768, min(32767, int(round(v * 32767)))) for v in samples))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm
    return b"RIFF" + struct.pack("<I", len(body)) + body


def measure(name, samples, loops, max_seconds=None):
    """Problems with a finished sound, as texts (empty when it is fine)."""
    problems = []
    n = len(samples)
    peak = max(abs(v) for v in samples)
    db = 20 * math.log10(peak) if peak > 0 else -999
    if abs(db + 3.0) > 0.1:
        problems.append("peak %.2f dBFS, not -3" % db)
    mean = sum(samples) / n
    if abs(mean) > 0.005:
        problems.append("DC offset %.4f" % mean)
    if max_seconds and n / RATE > max_seconds:
        problems.append("%.2f s long, over %.2f s" % (n / RATE, max_seconds))
    steps = [abs(samples[i + 1] - samples[i]) for i in range(n - 1)]
    steps.sort()
    typical = steps[int(0.999 * (len(steps) - 1))]
    if loops:
        seam = abs(samples[0] - samples[-1])
        if seam > typical:
            problems.append("loop seam jumps %.4f, more than the sound's own steps (%.4f)" % (seam, typical))
        if abs(samples[0]) > 0.02:
            problems.append("loop starts at %.3f, not near silence" % samples[0])
    else:
        if abs(samples[0]) > 1e-6 or abs(samples[-1]) > 1e-6:
            problems.append("edges not silent (%.4f, %.4f)" % (samples[0], samples[-1]))
    return problems


def encode_ogg(wav, workdir, quality=None):
    src = os.path.join(workdir, "sound.wav")
    dst = os.path.join(workdir, "sound.ogg")
    with open(src, "wb") as f:
        f.write(wav)
    subprocess.run(["oggenc", "-Q", "-q", quality or OGG_QUALITY, "-s", str(OGG_SERIAL), "-o", dst, src], check=True)
    with open(dst, "rb") as f:
        return f.read()


def main(argv):
    check = "--check" in argv
    content = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    if "--content" in argv:
        content = argv[argv.index("--content") + 1]

    files = {}
    effects = {}
    failed = []
    for name, (recipe, loops) in EFFECTS.items():
        s = recipe()
        for p in measure(name, s, loops, None if loops else MAX_EFFECT_SECONDS):
            failed.append("%s: %s" % (name, p))
        effects[name] = wav_bytes(s)
    tune = music()
    for p in measure("BGM_Lumetta", tune, True):
        failed.append("BGM_Lumetta: %s" % p)
    if failed:
        print("gen_sounds: the sounds do not pass their checks:\n  " + "\n  ".join(failed), file=sys.stderr)
        return 1

    # Effects are OGG too: as WAV they were more than the page's whole first download may be.
    have_oggenc = shutil.which("oggenc") is not None
    if have_oggenc:
        with tempfile.TemporaryDirectory() as tmp:
            files["Sound/BGM/BGM_Lumetta.ogg"] = encode_ogg(wav_bytes(tune), tmp)
            for name, wav in effects.items():
                files["Sound/Effect/%s.ogg" % name] = encode_ogg(wav, tmp, EFFECT_OGG_QUALITY)
    elif not check:
        print("gen_sounds: oggenc (vorbis-tools) is needed to write the sounds", file=sys.stderr)
        return 1
    else:
        print("gen_sounds: no oggenc here; the sounds are not compared", file=sys.stderr)

    if check:
        stale = []
        for rel, data in sorted(files.items()):
            path = os.path.join(content, rel)
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
        if stale:
            print("gen_sounds: out of date (run /usr/bin/python3 tools/gen_sounds.py): " + ", ".join(stale),
                  file=sys.stderr)
            return 1
        return 0

    # Effects written as WAV by earlier versions go.
    effect_dir = os.path.join(content, "Sound", "Effect")
    if os.path.isdir(effect_dir):
        for old in os.listdir(effect_dir):
            if old.endswith(".wav"):
                os.remove(os.path.join(effect_dir, old))
    for rel, data in sorted(files.items()):
        path = os.path.join(content, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (rel, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
