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
    for bad in (np.full((2, 4), 18), np.full((2, 4), -1), np.zeros((2, 4)), np.zeros((2, 4), bool)):
        with pytest.raises(ValueError, match="0 to 17"):
            vec.step(bad)
    keys = pyrokit.RoundVector(2, observe=False, action_type="keys")
    keys.reset()
    with pytest.raises(ValueError, match="0 to 31"):
        keys.step(np.full((2, 4), 32, np.uint8))
    obs, rewards, *_ = vec.step(np.zeros((2, 4), int))
    assert obs is None and rewards.shape == (2, 4)


def whole(env):
    """The round's observation written whole, into arrays of a fresh round."""
    shapes = pyrokit.env.observation_shapes()
    fresh = {k: np.zeros(s, np.int16) for k, s in shapes.items()}
    r = pyrokit._pyrokit.Round(env._options, fresh["map"], fresh["players"], fresh["bombs"],
                               np.zeros(4, np.float32), np.zeros(4, np.uint8))
    r.set_state(env._round.get_state())
    return fresh


@pytest.mark.parametrize("options", [{"item_rate": 101}, {"com": "2:3,3:3,4:3", "frame_skip": 3}])
def test_what_a_step_writes_of_the_observation_is_the_whole_observation(options):
    # Each step writes only what changed: walls that burn, items that show
    # and are taken, bombs that come, move and go, players' words; and a
    # state put back in another round's place.
    env = pyrokit.RoundEnv(record=False, **options)
    env.reset(seed=31)
    rng = np.random.default_rng(2)
    states, seen = [], set()
    for step in range(1500):
        if not env.agents:
            env.reset(seed=32 + step)
        env.step({a: int(rng.integers(0, 18)) for a in env.agents})
        if step % 100 == 0:
            states.append(env.get_state())
        if step == 900:
            env.set_state(states[2])
        env._round.observe()
        mine = {"map": env._planes, "players": env._players, "bombs": env._bombs}
        for k, a in whole(env).items():
            assert (mine[k] == a).all(), f"{k} at step {step}"
        seen.add(int(env._planes[0].sum()))
    assert len(seen) > 5  # walls burnt


def test_the_vector_writes_the_observations_chosen_into_read_only_arrays():
    vec = pyrokit.RoundVector(3, threads=2, seed=4, observe=("map", "bombs"))
    obs = vec.reset()
    assert sorted(obs) == ["bombs", "map"]
    full = pyrokit.RoundVector(3, threads=2, seed=4)
    full.reset()
    rng = np.random.default_rng(1)
    for _ in range(200):
        actions = keys_for(rng, 3)
        obs, *_ = vec.step(actions)
        other, *_ = full.step(actions)
        assert (obs["map"] == other["map"]).all() and (obs["bombs"] == other["bombs"]).all()
    with pytest.raises(ValueError):
        obs["map"][0, 0, 0, 0] = 1
    with pytest.raises(ValueError, match="some of"):
        pyrokit.RoundVector(1, observe=("map", "sky"))
