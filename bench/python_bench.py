#!/usr/bin/env python3
"""The Python module's figures, in one run: steps a second of the C++ loop,
of one Python call a step (with and without observations, and through the
RoundEnv's dictionaries), of one strength-3 computer player's round, and of
the vector (1, 4 and 15 threads), with the goals beside them.

    python3 bench/python_bench.py [--steps N] [--rounds N] [--repeat N]
(PYTHONPATH=build/python; tools/bench runs it.)"""

import argparse
import time

import numpy as np

import pyrokit
from pyrokit import _pyrokit

KEYS = np.array([_pyrokit.keys_of_action(a) for a in range(18)], dtype=np.uint8)


def random_keys(rng, steps, n=1):
    """Keys that change now and then, as the C++ loop's do."""
    keys = np.zeros((steps, n, 4), np.uint8)
    held = np.zeros((n, 4), np.uint8)
    for t in range(steps):
        change = rng.integers(0, 6, (n, 4)) == 0
        held[change] = KEYS[rng.integers(0, 18, change.sum())]
        keys[t] = held
    return keys


def best_of(runs, f):
    return max(f() for _ in range(runs))


def cpp_loop(keys, observe, options):
    k = np.ascontiguousarray(keys.reshape(-1, 4))
    return len(k) / _pyrokit.cpp_loop_seconds(k, observe, options)


def per_call(steps, observe, options, keys):
    env = pyrokit.RoundEnv(record=False, **options)
    env.reset(seed=1)
    r = env._round
    k = keys.reshape(-1, 4).tolist()
    seed = 1
    start = time.perf_counter()
    for i in range(steps):
        a = k[i]
        r.step(a[0], a[1], a[2], a[3], observe)
        if r.done:
            seed += 1
            r.reset(seed, [])
    return steps / (time.perf_counter() - start)


def dict_api(steps, options, rng):
    env = pyrokit.RoundEnv(record=False, **options)
    env.reset(seed=1)
    actions = rng.integers(0, 18, (steps, 4)).tolist()
    start = time.perf_counter()
    for i in range(steps):
        if not env.agents:
            env.reset(seed=i)
        a = actions[i]
        env.step({agent: a[j] for j, agent in enumerate(env.agents)})
    return steps / (time.perf_counter() - start)


def vector(rounds, threads, calls, observe, keys):
    vec = pyrokit.RoundVector(rounds, threads=threads, seed=1, observe=observe, action_type="keys")
    vec.reset()
    start = time.perf_counter()
    for t in range(calls):
        vec.step(keys[t])
    return rounds * calls / (time.perf_counter() - start)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--steps", type=int, default=300000, help="steps of each one-round figure")
    ap.add_argument("--rounds", type=int, default=64, help="rounds in the vector")
    ap.add_argument("--repeat", type=int, default=3, help="best of this many runs")
    args = ap.parse_args()
    rng = np.random.default_rng(7)
    plain = _pyrokit.Options()
    steps = args.steps
    keys = random_keys(rng, steps)

    rows = []
    cpp = best_of(args.repeat, lambda: cpp_loop(keys, False, plain))
    cpp_obs = best_of(args.repeat, lambda: cpp_loop(keys, True, plain))
    rows.append(("C++ loop, one round", cpp, ""))
    rows.append(("C++ loop, with observations", cpp_obs, ""))
    call_obs = best_of(args.repeat, lambda: per_call(steps, True, {}, keys))
    call = best_of(args.repeat, lambda: per_call(steps, False, {}, keys))
    rows.append(("Python call a step, observations", call_obs,
                 f"goal 250 k; {100 * call_obs / cpp:.0f} % of the C++ loop"))
    rows.append(("Python call a step, none", call, ""))
    rows.append(("RoundEnv.step (dictionaries)", best_of(args.repeat, lambda: dict_api(steps // 4, {}, rng)), ""))
    com3 = pyrokit.RoundEnv(record=False, com="2:3,3:3,4:3")
    com_opts = com3.options
    com_keys = keys[:steps // 6]
    com_cpp = best_of(args.repeat, lambda: cpp_loop(com_keys, False, com_opts))
    rows.append(("C++ loop, 3 strength-3 players", com_cpp, ""))
    com_call = best_of(args.repeat, lambda: per_call(steps // 6, True, {"com": "2:3,3:3,4:3"}, com_keys))
    rows.append(("Python call, 3 strength-3 players", com_call, f"{100 * com_call / com_cpp:.0f} % of its C++ loop"))
    calls = max(50, steps // args.rounds)
    vkeys = random_keys(rng, calls, args.rounds)
    one = None
    for threads in (1, 4, 15):
        for observe in (True, False):
            v = best_of(args.repeat, lambda: vector(args.rounds, threads, calls, observe, vkeys))
            if threads == 1 and observe:
                one = v
            goal = ""
            if observe and threads == 1:
                goal = f"{100 * v / cpp:.0f} % of the C++ loop (goal 50 %)"
            elif observe:
                goal = f"{v / one:.1f}x one thread" + (" (goal 10x)" if threads == 15 else "")
            else:
                goal = f"{100 * v / cpp:.0f} % of the C++ loop"
            rows.append((f"vector of {args.rounds}, {threads} thread{'s' if threads > 1 else ''}, "
                         f"{'observations' if observe else 'none'}", v, goal))
    print("Python module                             steps a second")
    for name, value, note in rows:
        print(f"{name:40} {value / 1000:10.1f} k   {note}")


if __name__ == "__main__":
    main()
