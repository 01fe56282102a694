"""One round as a parallel multi-agent environment.

Every agent acts at once: ``step`` takes one action per live agent and gives
back each agent's observation, reward, termination, truncation and info.
The agents are the seats the game does not play itself, ``player_1`` to
``player_4``; the computer players of the game play the other seats.
"""

import os
import tempfile

import numpy as np

from . import _pyrokit
from .actions import to_bits
from .options import make_options
from .spaces import Box, Dict, Discrete, MultiBinary

AGENTS = ("player_1", "player_2", "player_3", "player_4")
_SEAT = {a: i for i, a in enumerate(AGENTS)}


def observation_shapes():
    return {
        "map": (_pyrokit.PLANES, _pyrokit.HEIGHT, _pyrokit.WIDTH),
        "players": (4, _pyrokit.PLAYER_FIELDS),
        "bombs": (_pyrokit.OBS_BOMBS, _pyrokit.BOMB_FIELDS),
    }


class RoundEnv:
    """A round of PYROKIT for agents.

    Options (all keywords): the menu's settings ``game_speed`` (12),
    ``wall_rate`` (67), ``item_rate`` (67), ``start_strength`` (4),
    ``hard_wall_pattern`` (4), ``kick_mode`` (1), ``sound_on`` (True); ``com``,
    the seats the game's computer players take and their strength (a dict
    {seat: strength}, four strengths, or --com's text "2,3:1,4:3");
    ``frame_skip`` (1), frames a step runs with the same keys; ``time_limit``
    (None), frames after which the round is truncated; ``action_type``,
    "discrete" (18 actions, pyrokit.actions) or "keys" (Keys, or five flags);
    ``record`` (True), keep the episode for ``write_demo``; ``seed``, where
    the seeds of resets without one start.
    """

    metadata = {"name": "pyrokit_v0", "render_modes": []}
    render_mode = None

    def __init__(self, *, action_type="discrete", seed=None, record=True, reseeds=None, **options):
        if action_type not in ("discrete", "keys"):
            raise ValueError(f'action_type is "discrete" or "keys", not {action_type!r}')
        self._discrete = action_type == "discrete"
        self._options = make_options(dict(options, record=record))
        self._reseeds = list(reseeds or [])
        self._rng = np.random.default_rng(seed)
        shapes = observation_shapes()
        self._planes = np.zeros(shapes["map"], np.int16)
        self._players = np.zeros(shapes["players"], np.int16)
        self._bombs = np.zeros(shapes["bombs"], np.int16)
        self._rewards = np.zeros(4, np.float32)
        self._terminated = np.zeros(4, np.uint8)
        self._round = _pyrokit.Round(self._options, self._planes, self._players, self._bombs, self._rewards,
                                     self._terminated)
        self.possible_agents = [a for i, a in enumerate(AGENTS) if self._options.com[i] == 0]
        self.agents = []
        action = Discrete(_pyrokit.DISCRETE_ACTIONS) if self._discrete else MultiBinary(5)
        self.action_spaces = {a: action for a in self.possible_agents}
        obs = Dict({
            "map": Box(0, 32767, shapes["map"], np.int16),
            "players": Box(-1, 32767, shapes["players"], np.int16),
            "bombs": Box(-1, 32767, shapes["bombs"], np.int16),
            "me": Discrete(4),
        })
        self.observation_spaces = {a: obs for a in self.possible_agents}
        self._started = False

    # The field's conventions.
    def observation_space(self, agent):
        return self.observation_spaces[agent]

    def action_space(self, agent):
        return self.action_spaces[agent]

    @property
    def num_agents(self):
        return len(self.agents)

    @property
    def max_num_agents(self):
        return len(self.possible_agents)

    @property
    def options(self):
        """The round's options, as the module holds them."""
        return self._options

    @property
    def frame(self):
        """Frames run since the round was set up."""
        return self._round.frame

    def reset(self, seed=None, options=None):
        """A new round from `seed` (0 to 2**32 - 1; a new one drawn when None).

        The k-th re-seed of the round's random source sets (seed + 7919 k)
        mod 2**24, as the game's --seed does, so that the same seed and the
        same actions give the same round."""
        if options:
            raise TypeError("reset takes no options: give them to the environment")
        if seed is None:
            seed = int(self._rng.integers(0, 2**24))
        seed = int(seed)
        if not 0 <= seed < 2**32:
            raise ValueError(f"a seed is 0 to 4294967295, not {seed}")
        self._round.reset(seed, self._reseeds)
        self._started = True
        self.agents = list(self.possible_agents)
        infos = {a: {"frame": 0} for a in self.agents}
        return self._observations(self.agents), infos

    def step(self, actions):
        if not self._started:
            raise RuntimeError("reset() the environment before its first step")
        live = self.agents
        if set(actions) != set(live):
            missing = [a for a in live if a not in actions]
            extra = [a for a in actions if a not in live]
            raise ValueError("step takes one action per live agent"
                             + (f"; missing: {', '.join(missing)}" if missing else "")
                             + (f"; not live: {', '.join(map(str, extra))}" if extra else ""))
        keys = [0, 0, 0, 0]
        for agent, action in actions.items():
            keys[_SEAT[agent]] = to_bits(action, self._discrete)
        if self._round.done:
            raise RuntimeError("the round is over: reset() the environment")
        flags = self._round.step(keys[0], keys[1], keys[2], keys[3], True)
        truncated = bool(flags & 1)
        over = bool(flags & 2)
        winner = (flags >> 2) & 7
        frame = self._round.frame
        rewards = {a: float(self._rewards[_SEAT[a]]) for a in live}
        terminations = {a: bool(self._terminated[_SEAT[a]]) for a in live}
        truncations = {a: truncated for a in live}
        info = {"frame": frame}
        if over:
            info["winner"] = winner
        infos = {a: dict(info) for a in live}
        observations = self._observations(live)
        self.agents = [a for a in live if not terminations[a] and not truncated]
        return observations, rewards, terminations, truncations, infos

    def _observations(self, agents):
        shared = {"map": self._planes.copy(), "players": self._players.copy(), "bombs": self._bombs.copy()}
        for a in shared.values():
            a.setflags(write=False)
        return {a: dict(shared, me=_SEAT[a]) for a in agents}

    def observe(self, agent):
        """The agent's observation now."""
        self._round.observe()
        return self._observations([agent])[agent]

    # The round as a value.
    def get_state(self):
        """The round's bytes with its checksum, for set_state."""
        return self._round.get_state()

    def set_state(self, state):
        """Puts a round from get_state back; the episode goes on from there.

        A state that is not one (changed, cut, of another build) raises
        ValueError and leaves the round as it was."""
        self._round.set_state(bytes(state))
        self._started = True
        alive = self._players[:, 2]
        self.agents = [] if self._round.done else [a for a in self.possible_agents if alive[_SEAT[a]]]

    def checksum(self):
        """The round's 64-bit checksum, as the game's demos and state dump give it."""
        return self._round.checksum()

    def checksum_text(self):
        return _pyrokit.checksum_text(self._round.checksum())

    # Demos.
    def demo_text(self):
        text = self._round.demo_text()
        if not text:
            raise RuntimeError("the environment was made with record=False: it keeps no demo")
        return text

    def write_demo(self, path):
        """Writes the episode so far as a demo the game plays back
        (pyrokit --playdemo PATH). The file appears whole or not at all."""
        text = self.demo_text()
        path = os.fspath(path)
        folder = os.path.dirname(os.path.abspath(path))
        fd, tmp = tempfile.mkstemp(prefix=".demo-", dir=folder)
        try:
            with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
                f.flush()
                os.fsync(f.fileno())
            os.chmod(tmp, 0o644)
            os.replace(tmp, path)
        except BaseException:
            try:
                os.unlink(tmp)
            except FileNotFoundError:
                pass
            raise

    def recorded_keys(self):
        """Each frame's key bits of the four seats so far (frames x 4)."""
        return np.array(self._round.recorded_keys(), dtype=np.uint8).reshape(-1, 4)

    def close(self):
        pass


def parallel_env(**options):
    """A RoundEnv, by the field's usual name."""
    return RoundEnv(**options)
