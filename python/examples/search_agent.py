#!/usr/bin/env python3
"""A search agent: before each step it tries every action a few steps ahead
on copies of the round (get_state / set_state) and takes the one that keeps
it alive with the most open room and the fewest of the others' lives.

    python3 search_agent.py [--rounds N] [--depth D] [--strength 1-3]
"""

import argparse

import numpy as np

import pyrokit

ME = "player_1"


def score(obs):
    players = obs["players"]
    alive = players[:, 2]
    if not alive[0]:
        return -1000.0
    # Fewer opponents standing, more power and bombs in stock.
    return -10.0 * alive[1:].sum() + players[0, 3] + players[0, 4]


def look_ahead(env, state, action, depth, rng):
    env.set_state(state)
    obs = None
    for d in range(depth):
        if ME not in env.agents:
            return -1000.0 + d
        # The agent holds its choice first, then walks at random.
        a = action if d < 2 else int(rng.integers(9))
        obs, rewards, *_ = env.step({ME: a})
        if rewards[ME] > 0:
            return 1000.0
    return score(obs[ME]) if obs else 0.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--depth", type=int, default=8, help="steps looked ahead")
    ap.add_argument("--strength", type=int, default=1)
    ap.add_argument("--seed", type=int, default=3)
    ap.add_argument("--time-limit", type=int, default=60 * 60 * 2)
    args = ap.parse_args()

    s = args.strength
    options = dict(com={2: s, 3: s, 4: s}, frame_skip=6, time_limit=args.time_limit, record=False)
    env = pyrokit.parallel_env(**options)
    sim = pyrokit.parallel_env(**options)
    rng = np.random.default_rng(args.seed)
    wins = 0
    for r in range(args.rounds):
        env.reset(seed=args.seed + r)
        total = 0.0
        while env.agents:
            state = env.get_state()
            values = [look_ahead(sim, state, a, args.depth, rng) for a in range(pyrokit.DISCRETE_ACTIONS)]
            best = int(np.argmax(values))
            _, rewards, _, _, infos = env.step({ME: best})
            total += rewards[ME]
        wins += total > 0
        print(f"round {r + 1}: frame {env.frame}, reward {total:+.0f}")
    print(f"won {wins} of {args.rounds}")


if __name__ == "__main__":
    main()
