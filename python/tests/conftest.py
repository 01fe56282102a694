"""What the Python tests share: the game's build folder, the C++ step's own
checksums, and a seeded player that presses keys now and then."""

import os
import subprocess

import numpy as np
import pytest

GAME_DIR = os.environ.get("PYROKIT_GAME_DIR", os.path.join(os.path.dirname(__file__), "../../build/game"))


def game_program(name):
    path = os.path.join(GAME_DIR, name)
    if not os.path.exists(path):
        pytest.fail(f"{path} is not built")
    return path


def cpp_checksums(seed, keys, game_speed=12, wall_rate=67, item_rate=67, start_strength=4,
                  hard_wall_pattern=4, kick_mode=1, com="-"):
    """The checksum after each frame of `keys` (frames x 4 key bits) as the
    C++ rules step the round the game's way, and the round's end."""
    text = "\n".join(" ".join(str(int(k)) for k in row) for row in keys) + "\n"
    args = [game_program("pyrokit_step_sums"), str(seed), str(game_speed), str(wall_rate), str(item_rate),
            str(start_strength), str(hard_wall_pattern), str(kick_mode), com or "-"]
    out = subprocess.run(args, input=text, capture_output=True, text=True, check=True, timeout=120).stdout
    lines = out.split("\n")
    sums = [int(x, 16) for x in lines if x and not x.startswith("over")]
    over = [int(x.split()[1]) for x in lines if x.startswith("over")]
    return sums, (over[0] if over else None)


class Presser:
    """Random discrete actions that change now and then, as a person's keys do."""

    def __init__(self, seed):
        self.rng = np.random.default_rng(seed)
        self.held = {}

    def __call__(self, agents):
        for a in agents:
            if a not in self.held or self.rng.integers(6) == 0:
                self.held[a] = int(self.rng.integers(18))
        return {a: self.held[a] for a in agents}


def play_game(args, cwd, timeout=120):
    """Runs the game headless with its own home folder; its exit status and output."""
    env = dict(os.environ, HOME=str(cwd), XDG_CONFIG_HOME=str(cwd / "config"))
    return subprocess.run([game_program("pyrokit"), "--headless"] + args, cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=timeout)
