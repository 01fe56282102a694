"""Demos read into episodes: what a round of the game started from and the
keys every player held each frame, for replaying it in a RoundEnv."""

import os

import numpy as np

from . import _pyrokit
from .actions import Keys
from .options import options_dict

_MAX_DEMO_BYTES = 64 * 1024 * 1024  # as the game reads them


class DemoEpisode:
    """A demo of a round that starts on the battle screen.

    ``options`` the round's settings and seats (keywords for RoundEnv),
    ``reseeds`` every re-seed's value in order, ``keys`` each frame's key
    bits of the four seats (frames x 4; the computer players' too),
    ``sums`` {frame: checksum} as the recording wrote them, ``last`` the
    demo's end frame."""

    def __init__(self, parsed):
        self.options = options_dict(parsed["options"])
        self.reseeds = list(parsed["reseeds"])
        self.keys = np.array(parsed["keys"], dtype=np.uint8).reshape(-1, 4)
        self.escape = np.array(parsed["escape"], dtype=bool)
        self.sums = dict(parsed["sums"])
        self.last = parsed["last"]

    def env(self, **extra):
        """A RoundEnv set up as the demo's round (reset() takes no seed then)."""
        from .env import RoundEnv
        return RoundEnv(action_type="keys", reseeds=self.reseeds, **self.options, **extra)

    def actions(self, frame, agents):
        """The agents' Keys in frame `frame` (1 to the demo's length)."""
        row = self.keys[frame - 1]
        return {a: Keys.from_bits(int(row[int(a.rsplit("_", 1)[1]) - 1])) for a in agents}


def read_demo(path):
    """Reads a demo file; ValueError ("NAME:LINE: what is wrong") when it is
    not one, or when it does not start in a round."""
    path = os.fspath(path)
    if not os.path.isfile(path):
        raise ValueError(f"{path}: not a plain file")
    if os.path.getsize(path) > _MAX_DEMO_BYTES:
        raise ValueError(f"{path}: larger than 64 MiB")
    with open(path, "rb") as f:
        data = f.read(_MAX_DEMO_BYTES + 1)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise ValueError(f"{path}: not UTF-8 text ({e})") from None
    return DemoEpisode(_pyrokit.read_demo(text, os.path.basename(path)))
