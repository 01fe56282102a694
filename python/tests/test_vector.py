"""The vector of rounds: stepped on several threads, each round is the
round stepped alone."""

import numpy as np
import pytest

import pyrokit


def keys_for(rng, n):
    return rng.integers(0, 18, size=(n, 4))


@pytest.mark.parametrize("threads,options", [
    (4, {}), (4, {"com": "2:3,4:1", "time_limit": 300}), (3, {"frame_skip": 2})])
def test_rounds_on_threads_equal_the_rounds_stepped_one_by_one(threads, options):
    n, steps = 8, 700
    vec = pyrokit.RoundVector(n, threads=threads, seed=100, **options)
    assert vec.threads == threads
    obs = vec.reset()
    alone = []
    for i in range(n):
        env = pyrokit.RoundEnv(record=False, **options)
        env.reset(seed=100 + i)
        alone.append(env)
        assert (obs["map"][i] == env.observe(env.possible_agents[0])["map"]).all()
    rng = np.random.default_rng(5)
    episodes = [0] * n
    for _ in range(steps):
        actions = keys_for(rng, n)
        actions[obs["players"][:, :, 2] == 0] = 0  # the dead hold no keys
        obs, rewards, terminated, truncated, infos = vec.step(actions)
        for i, env in enumerate(alone):
            _, r, _, _, _ = env.step({a: int(actions[i, int(a[-1]) - 1]) for a in env.agents})
            for a, value in r.items():
                assert rewards[i, int(a[-1]) - 1] == value
            assert infos["ended"][i] == env._round.done
            if infos["ended"][i]:
                episodes[i] += 1
                env.reset(seed=100 + i + n * episodes[i])
            assert vec.checksum(i) == env.checksum(), f"round {i}"
            env._round.observe()
            assert (obs["map"][i] == env._planes).all() and (obs["players"][i] == env._players).all()
            assert (obs["bombs"][i] == env._bombs).all()
    if "time_limit" in options:
        assert min(episodes) >= 2


def test_the_vector_checks_its_actions():
    vec = pyrokit.RoundVector(2, observe=False)
    vec.reset()
    with pytest.raises(ValueError, match=r"\(2, 4\)"):
        vec.step(np.zeros((3, 4), int))
    with pytest.raises(ValueError, match="0 to 17"):
        vec.step(np.full((2, 4), 18))
    obs, rewards, *_ = vec.step(np.zeros((2, 4), int))
    assert obs is None and rewards.shape == (2, 4)
