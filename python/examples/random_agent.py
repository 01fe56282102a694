#!/usr/bin/env python3
"""A random agent in seat 1 against three of the game's computer players.

    python3 random_agent.py [--rounds N] [--strength 1-3] [--seed S]
"""

import argparse

import numpy as np

import pyrokit


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--strength", type=int, default=1)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--time-limit", type=int, default=60 * 60 * 3, help="frames a round lasts at most")
    args = ap.parse_args()

    s = args.strength
    env = pyrokit.parallel_env(com={2: s, 3: s, 4: s}, time_limit=args.time_limit, record=False)
    rng = np.random.default_rng(args.seed)
    for r in range(args.rounds):
        obs, infos = env.reset(seed=args.seed + r)
        total, steps = 0.0, 0
        while env.agents:
            actions = {a: int(rng.integers(pyrokit.DISCRETE_ACTIONS)) for a in env.agents}
            obs, rewards, terminations, truncations, infos = env.step(actions)
            total += rewards["player_1"]
            steps += 1
        print(f"round {r + 1}: {steps} steps, frame {env.frame}, reward {total:+.0f}, "
              f"checksum {env.checksum_text()}")


if __name__ == "__main__":
    main()
