"""The options of a round, checked, and turned into the module's Options."""

from . import _pyrokit

# name: (default, lowest, highest), the menu's settings and the rest.
SETTINGS = {
    "game_speed": (12, 0, 255),
    "wall_rate": (67, 0, 101),
    "item_rate": (67, 0, 101),
    "start_strength": (4, 0, 4),
    "hard_wall_pattern": (4, 0, 8),
    "kick_mode": (1, 0, 2),
}
OTHERS = ("sound_on", "com", "frame_skip", "time_limit", "record")


def parse_com(com):
    """Seats as a list of four strengths (0 an agent, 1-3 a computer player).

    Takes None, a dict {seat: strength}, four strengths, or the text of the
    game's --com option ("2,3:1,4:3": seats 2, 3 and 4, strength 2 when not
    given)."""
    seats = [0, 0, 0, 0]
    if com is None or com == "":
        return seats
    if isinstance(com, str):
        pairs = {}
        for part in com.split(","):
            seat, _, level = part.strip().partition(":")
            try:
                s, lv = int(seat), int(level) if level else 2
            except ValueError:
                raise ValueError(f"com: {part!r} is not SEAT[:STRENGTH]") from None
            if s in pairs:
                raise ValueError(f"com: seat {s} is given twice")
            pairs[s] = lv
        com = pairs
    if isinstance(com, dict):
        items = com.items()
    else:
        levels = list(com)
        if len(levels) != 4:
            raise ValueError(f"com: four strengths, one a seat, not {len(levels)}")
        items = [(i + 1, lv) for i, lv in enumerate(levels)]
    for seat, level in items:
        seat, level = int(seat), int(level)
        if not 1 <= seat <= 4:
            raise ValueError(f"com: a seat is 1 to 4, not {seat}")
        if not 0 <= level <= 3:
            raise ValueError(f"com: a computer player's strength is 1 to 3 (0 an agent), not {level}")
        seats[seat - 1] = level
    return seats


def make_options(kwargs):
    unknown = set(kwargs) - set(SETTINGS) - set(OTHERS)
    if unknown:
        raise TypeError("unknown round options: " + ", ".join(sorted(unknown)))
    o = _pyrokit.Options()
    for name, (default, low, high) in SETTINGS.items():
        value = kwargs.get(name, default)
        if isinstance(value, bool) or int(value) != value or not low <= value <= high:
            raise ValueError(f"{name} is a whole number from {low} to {high}, not {value!r}")
        setattr(o, name, int(value))
    o.sound_on = bool(kwargs.get("sound_on", True))
    o.com = parse_com(kwargs.get("com"))
    skip = kwargs.get("frame_skip", 1)
    if isinstance(skip, bool) or int(skip) != skip or skip < 1:
        raise ValueError(f"frame_skip is a whole number from 1, not {skip!r}")
    o.frame_skip = int(skip)
    limit = kwargs.get("time_limit")
    if limit is not None and (isinstance(limit, bool) or int(limit) != limit or limit < 1):
        raise ValueError(f"time_limit is a number of frames from 1 (or None), not {limit!r}")
    o.time_limit = int(limit or 0)
    o.record = bool(kwargs.get("record", False))
    return o


def options_dict(o):
    d = {name: getattr(o, name) for name in SETTINGS}
    d["sound_on"] = o.sound_on
    d["com"] = list(o.com)
    return d
