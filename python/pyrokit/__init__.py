"""PYROKIT's round as an environment for game-playing agents.

One round is a parallel multi-agent environment (``RoundEnv``, or
``parallel_env(**options)``): ``reset`` and ``step`` with one action per
live agent, agents ``player_1`` to ``player_4``, the computer players of the
game in any seat.  ``RoundVector`` steps many rounds at once in C++, on
several threads.  See docs/python.md.
"""

from ._pyrokit import DISCRETE_ACTIONS, mode_words  # noqa: F401
from .actions import Keys, action_of_keys, keys_of_action  # noqa: F401
from .demo import DemoEpisode, read_demo  # noqa: F401
from .env import AGENTS, RoundEnv, parallel_env  # noqa: F401
from .spaces import Box, Dict, Discrete, MultiBinary  # noqa: F401
from .vector import RoundVector  # noqa: F401

__all__ = [
    "AGENTS", "Box", "DISCRETE_ACTIONS", "DemoEpisode", "Dict", "Discrete", "Keys", "MultiBinary",
    "RoundEnv", "RoundVector", "action_of_keys", "keys_of_action", "mode_words", "parallel_env", "read_demo",
]
