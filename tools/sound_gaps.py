#!/usr/bin/python3
"""Finds dropouts in a recording of the game's speaker (raw 48 kHz mono
signed 16-bit little-endian, as parec writes it) and measures its notes.

A note is a stretch of steady square wave. A gap is a run of silence of
0.5 to 30 ms between two stretches of sound that are less than 30 ms
apart on either side (a real silence between effects is longer); a phase
jump is a rising edge inside a note that comes more than a tenth of a
period off its place.

    tools/sound_gaps.py RECORDING.raw [--notes] [--held FILE] [--kept-phase]
prints "gaps N  phase_jumps N  notes N" (and each note with --notes);
--held appends the length of every note held until the next of its tune,
in ms, one a line, to FILE. A note that follows another begins where the
new wave's phase says: one period before its first rising edge when each
tone starts its wave afresh (the chip does), or with --kept-phase (the
sound card's smoothed output) where the two waves' phases meet.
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
    kept = "--kept-phase" in sys.argv[2:]
    held_file = sys.argv[sys.argv.index("--held") + 1] if "--held" in sys.argv[2:] else None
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
    def falls_near(a, b):
        out = []
        for i in range(max(1, int(a * RATE)), min(len(s), int(b * RATE) + 2)):
            x, y = s[i - 1], s[i]
            if x >= 0 > y:
                out.append((i - 1 + x / (x - y)) / RATE)
        return out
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
            if kept and abs(1 / prev[4] - 1 / period) > 1.0:
                # The old wave was (t - last) / P_old of its way through a
                # period at the change t, the new one is as far through
                # its own: (t - last) / P_old + (first - t) / P_new = 1.
                t = (1 + prev[3] / prev[4] - first / period) / (1 / prev[4] - 1 / period)
                begins.append(min(max(t, prev[3]), first))
            else:
                # The new wave starts high: when the old one was low then,
                # its start is itself the first rising edge; when high, the
                # first edge comes a period later, after a fall half a
                # period before it.
                falls = [f for f in falls_near(prev[3], first) if f < first]
                fresh = falls and abs((first - falls[-1]) - period / 2) <= 0.04 * period
                begins.append(first - period if fresh else first)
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
    if held_file:
        with open(held_file, "a") as f:
            for h in held:
                f.write("%.3f\n" % h)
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
