"""A vector of rounds stepped together in C++, on several threads, with the
GIL released while they step."""

import numpy as np

from . import _pyrokit
from .env import observation_shapes
from .options import make_options

# Key bits of each discrete action.
_KEYS = np.array([_pyrokit.keys_of_action(a) for a in range(_pyrokit.DISCRETE_ACTIONS)], dtype=np.uint8)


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
    written again by the next step: copy what is to be kept. With
    observe=False steps write none."""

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
        if observe:
            self._obs = {k: np.zeros((rounds,) + s, np.int16) for k, s in shapes.items()}
        else:
            self._obs = None
        self._keys = np.zeros((rounds, 4), np.uint8)
        self._rewards = np.zeros((rounds, 4), np.float32)
        self._terminated = np.zeros((rounds, 4), np.uint8)
        self._truncated = np.zeros(rounds, np.uint8)
        self._ended = np.zeros(rounds, np.uint8)
        self._winners = np.zeros(rounds, np.int8)

    def _obs_args(self):
        if self._obs is None:
            return None, None, None
        return self._obs["map"], self._obs["players"], self._obs["bombs"]

    def reset(self):
        self._vector.reset(*self._obs_args())
        return self._obs

    def step(self, actions):
        a = np.asarray(actions)
        if a.shape != (self.num_rounds, 4):
            raise ValueError(f"actions are ({self.num_rounds}, 4): one a seat of every round, not {a.shape}")
        if self._discrete:
            if a.dtype.kind not in "iu" or a.min() < 0 or a.max() >= _pyrokit.DISCRETE_ACTIONS:
                raise ValueError("discrete actions are whole numbers 0 to 17")
            np.take(_KEYS, a, out=self._keys)
        else:
            if a.dtype.kind not in "iu" or a.min() < 0 or a.max() > 31:
                raise ValueError("key bits are whole numbers 0 to 31")
            self._keys[...] = a
        self._vector.step(self._keys, self._rewards, self._terminated, self._truncated, self._ended,
                          self._winners, *self._obs_args())
        infos = {"ended": self._ended.astype(bool), "winner": self._winners.copy()}
        return self._obs, self._rewards.copy(), self._terminated.astype(bool), self._truncated.astype(bool), infos

    def checksum(self, i):
        """Round i's checksum now."""
        return self._vector.checksum(i)

    def frame(self, i):
        return self._vector.frame(i)
