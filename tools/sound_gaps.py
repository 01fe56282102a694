#!/usr/bin/python3
"""Finds dropouts in a recording of the game's speaker (raw 48 kHz mono
signed 16-bit little-endian, as parec writes it) and measures its notes.

A note is a stretch of steady square wave. A gap is a run of silence of
0.5 to 30 ms between two stretches of sound that are less than 30 ms
apart on either side (a real silence between effects is longer); a phase
jump is a rising edge inside a note that comes more than a tenth of a
period off its place.

    tools/sound_gaps.py RECORDING.raw [--notes]
prints "gaps N  phase_jumps N  notes N" (and each note with --notes).
"""
import sys
from array import array

RATE = 48000


def read(path):
    a = array("h")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    if sys.byteorder != "little":
        a.byteswap()
    return a


def main():
    path = sys.argv[1]
    show = "--notes" in sys.argv[2:]
    s = read(path)
    quiet = 64  # |sample| at or below this counts as silence
    # Runs of sound and of silence.
    runs = []  # (start, end, sounding)
    start = 0
    sounding = abs(s[0]) > quiet if s else False
    for i in range(1, len(s)):
        now = abs(s[i]) > quiet
        if now != sounding:
            runs.append((start, i, sounding))
            start = i
            sounding = now
    if s:
        runs.append((start, len(s), sounding))
    gaps = []
    lo, hi = int(0.0005 * RATE), int(0.030 * RATE)
    for k in range(1, len(runs) - 1):
        a, b, snd = runs[k]
        if snd or not (lo <= b - a <= hi):
            continue
        gaps.append((a / RATE, (b - a) / RATE * 1000))

    # Rising edges, then notes by their spacing (as the game's tests do).
    rises = []
    for i in range(1, len(s)):
        x, y = s[i - 1], s[i]
        if x < 0 <= y:
            rises.append((i - 1 + (-x) / (y - x)) / RATE)
    notes, jumps = [], 0
    k = 0
    while k + 1 < len(rises):
        period = rises[k + 1] - rises[k]
        e = k + 1
        while e + 1 < len(rises) and abs((rises[e + 1] - rises[e]) - period) <= 0.02 * period:
            e += 1
        if e - k >= 3:
            notes.append([rises[k], rises[e] - rises[k], (e - k) / (rises[e] - rises[k]), rises[e], period])
            # The next edge: if the same pitch resumes at once off its
            # place, the wave jumped.
            if e + 2 < len(rises):
                gap = rises[e + 1] - rises[e]
                after = rises[e + 2] - rises[e + 1]
                if abs(after - period) <= 0.02 * period and gap < 2 * period and abs(gap - period) > 0.1 * period:
                    jumps += 1
        k = e + 1
    # Where each note begins: after silence, its first sound (the chip
    # starts high at the write); after another note, between the old
    # wave's last rising edge (plus a period) and the new one's first
    # (less a period), the middle of the two bounds.
    def sound_at(t):
        i = int(t * RATE)
        return 0 <= i < len(s) and abs(s[i]) > quiet
    begins = []
    for i, (first, _, hz, last, period) in enumerate(notes):
        prev = notes[i - 1] if i > 0 else None
        if prev is not None and first - prev[3] < 2.5 * max(period, prev[4]):
            lo = max(prev[3], first - period)
            hi = min(prev[3] + prev[4], first)
            begins.append((lo + hi) / 2 if lo <= hi else first - period)
        else:
            j = int(first * RATE)
            while j > 0 and abs(s[j - 1]) > quiet:
                j -= 1
            begins.append(j / RATE)
    # A note held until the next of its tune (the next begins within 120 ms).
    held = [(begins[i + 1] - begins[i]) * 1000 for i in range(len(notes) - 1) if begins[i + 1] - begins[i] < 0.12]
    short = [h for h in held if h < 70]
    long_ = [h for h in held if h >= 70]
    def span(v):
        return "%d in %.1f-%.1f ms" % (len(v), min(v), max(v)) if v else "none"
    print("gaps %d  phase_jumps %d  notes %d  50ms-notes %s  90ms-notes %s" % (len(gaps), jumps, len(notes), span(short), span(long_)))
    for at, ms in gaps:
        print("  gap at %.4f s: %.2f ms" % (at, ms))
    if show:
        for i, (at, length, hz, _, _) in enumerate(notes):
            nxt = notes[i + 1][0] if i + 1 < len(notes) else None
            held = (nxt - at) * 1000 if nxt is not None else float("nan")
            print("  note %.4f s  %.1f Hz  wave %.1f ms  until next %.1f ms" % (at, hz, length * 1000, held))


if __name__ == "__main__":
    main()
