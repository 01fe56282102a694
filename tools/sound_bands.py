#!/usr/bin/python3
"""The frequency bands of the notes in a recording of the game's speaker (raw
48 kHz mono signed 16-bit little-endian, as parec writes it, or a WAV's
samples past its 44-byte header with --wav).

Each note (a run of rising edges evenly spaced, as tools/sound_gaps.py
finds them) is cut to its steady middle (5 ms off either end), windowed
(4-term Blackman-Harris) and taken apart; over all notes, weighted by
their energy:
  - the share of the energy in 2-5 kHz, where a square wave sounds harsh;
  - the energy off the note's harmonics (more than 110 Hz from every
    multiple of its pitch: what folded back from above half the rate, and
    the edges' clicks), in dB below the whole.

    tools/sound_bands.py RECORDING.raw [--wav]
"""
import sys

import numpy as np

RATE = 48000


def notes(s):
    x = s.astype(np.float64)
    a, b = x[:-1], x[1:]
    idx = np.nonzero((a < 0) & (b >= 0))[0]
    rises = (idx + (-a[idx]) / (b[idx] - a[idx])) / RATE
    out = []
    k = 0
    while k + 1 < len(rises):
        period = rises[k + 1] - rises[k]
        e = k + 1
        while e + 1 < len(rises) and abs((rises[e + 1] - rises[e]) - period) <= 0.02 * period:
            e += 1
        if e - k >= 8:
            out.append((rises[k], rises[e], (e - k) / (rises[e] - rises[k])))
        k = e + 1
    return out


def main():
    path = sys.argv[1]
    skip = 44 if "--wav" in sys.argv[2:] else 0
    s = np.fromfile(path, dtype="<i2", offset=skip)
    band = total = off = 0.0
    count = 0
    for first, last, hz in notes(s):
        lo, hi = int((first + 0.005) * RATE), int((last - 0.005) * RATE)
        if hi - lo < 960:
            continue
        seg = s[lo:hi].astype(np.float64)
        seg -= seg.mean()
        n = len(seg)
        t = np.arange(n) / n
        w = (0.35875 - 0.48829 * np.cos(2 * np.pi * t) + 0.14128 * np.cos(4 * np.pi * t) -
             0.01168 * np.cos(6 * np.pi * t))
        size = 1 << int(np.ceil(np.log2(n * 4)))
        p = np.abs(np.fft.rfft(seg * w, size)) ** 2
        f = np.fft.rfftfreq(size, 1 / RATE)
        keep = f >= 20
        p, f = p[keep], f[keep]
        harmonic = np.abs(f - np.round(f / hz) * hz) <= 110
        total += p.sum()
        band += p[(f >= 2000) & (f <= 5000)].sum()
        off += p[~harmonic].sum()
        count += 1
    if count == 0 or total <= 0:
        print("no notes")
        return
    print("notes %d  2-5kHz %.1f %%  off-harmonic %.1f dB" % (count, 100 * band / total, 10 * np.log10(off / total)))


if __name__ == "__main__":
    main()
