"""A vector of rounds stepped together in C++, on several threads, with the
GIL released while they step."""

import numpy as np

from . import _pyrokit
from .env import observation_shapes
from .options import make_options


class RoundVector:
    """`rounds` rounds with the same options, round i seeded seed + i and
    each next round of it seed + i + k * rounds.

    ``step(actions)`` takes a (rounds, 4) array, one action per seat (a
    computer player's seat is ignored): discrete actions (0-17) or, with
    action_type="keys", key bits (up 1, down 2, left 4, right 8, bomb 16).
    It returns (observations, rewards, terminated, truncated, infos); a
    round that ended is set up anew before the call returns, and its
    observation is the new round's; infos["ended"] and infos["winner"] say
    which ended and who won. The observation arrays are the vector's own,
    read-only and written again by the next step: copy what is to be kept.
    Each step writes only what changed in them. With observe=False steps
    write none; observe=("map", "players") (any of "map", "players",
    "bombs") writes only those."""

    def __init__(self, rounds, *, threads=1, seed=0, observe=True, action_type="discrete", **options):
        if action_type not in ("discrete", "keys"):
            raise ValueError(f'action_type is "discrete" or "keys", not {action_type!r}')
        rounds, threads = int(rounds), int(threads)
        if rounds < 1 or threads < 1:
            raise ValueError("a vector has at least one round and one thread")
        self._discrete = action_type == "discrete"
        self._options = make_options(dict(options, record=False))
        self._vector = _pyrokit.Vector(rounds, self._options, int(seed) & 0xFFFFFFFF, threads)
        self.num_rounds = rounds
        self.threads = self._vector.threads
        shapes = observation_shapes()
        if isinstance(observe, (bool, int, np.bool_)):
            chosen = tuple(shapes) if observe else ()
        else:
            chosen = (observe,) if isinstance(observe, str) else tuple(observe)
            unknown = [k for k in chosen if k not in shapes]
            if unknown:
                raise ValueError(f"observe is True, False or some of {tuple(shapes)}, not {unknown}")
        # The vector writes into its own arrays; the caller sees them read-only,
        # so that each step need only write what changed.
        self._own = {k: np.zeros((rounds,) + shapes[k], np.int16) for k in shapes if k in chosen}
        self._obs = {}
        for k, a in self._own.items():
            self._obs[k] = a.view()
            self._obs[k].flags.writeable = False
        if not self._obs:
            self._obs = None
        self._vector.observe_into(*(self._own.get(k) for k in ("map", "players", "bombs")))

    def reset(self):
        self._vector.reset()
        return self._obs

    def step(self, actions):
        rewards, terminated, truncated, ended, winners = self._vector.step(np.asarray(actions), self._discrete)
        return self._obs, rewards, terminated, truncated, {"ended": ended, "winner": winners}

    def checksum(self, i):
        """Round i's checksum now."""
        return self._vector.checksum(i)

    def frame(self, i):
        return self._vector.frame(i)
