"""One round as an environment: the same seed and actions as the C++ step,
states that restore a round exactly, and the API's checks."""

import numpy as np
import pytest

import pyrokit
from conftest import Presser, cpp_checksums


def run(env, seed, presser, frames):
    env.reset(seed=seed)
    sums = []
    while env.agents and env.frame < frames:
        env.step(presser(env.agents))
        sums.append(env.checksum())
    return sums


CASES = [
    # seed, options
    (5, {}),
    (17, {"game_speed": 2, "wall_rate": 40, "hard_wall_pattern": 1}),
    (40, {"com": "2:1,3:2,4:3"}),
    (8, {"com": {1: 3}, "item_rate": 101, "kick_mode": 2}),
    (3, {"start_strength": 0, "hard_wall_pattern": 7, "game_speed": 6, "com": [0, 2, 0, 2]}),
]


@pytest.mark.parametrize("seed,options", CASES)
def test_same_seed_and_actions_give_the_cpp_steps_checksums(seed, options):
    env = pyrokit.RoundEnv(**options)
    sums = run(env, seed, Presser(seed), 1500)
    keys = env.recorded_keys()
    assert len(keys) == len(sums) > 0
    com = pyrokit.env.make_options(options).com  # noqa: the seats as the module holds them
    com_text = ",".join(f"{i + 1}:{lv}" for i, lv in enumerate(com) if lv)
    speed_options = {k: v for k, v in options.items() if k != "com"}
    expected, over = cpp_checksums(seed, keys, com=com_text, **speed_options)
    assert sums == expected[:len(sums)]
    again = run(pyrokit.RoundEnv(**options), seed, Presser(seed), 1500)
    assert again == sums


def test_another_seed_or_another_key_gives_another_round():
    a, b, c = (pyrokit.RoundEnv() for _ in range(3))
    a.reset(seed=5)
    b.reset(seed=6)
    c.reset(seed=5)
    assert a.checksum() != b.checksum() and a.checksum() == c.checksum()
    # Player 1 acts every 12th frame at GameSpeed 12: a bomb then changes the round.
    for f in range(12):
        a.step({p: 0 for p in a.agents})
        c.step({p: (9 if p == "player_1" else 0) for p in c.agents})
    assert a.checksum() != c.checksum()


@pytest.mark.parametrize("options", [{}, {"com": "2:3,4:2"}, {"frame_skip": 4}])
def test_a_restored_state_replays_identically(options):
    env = pyrokit.RoundEnv(**options)
    env.reset(seed=11)
    presser = Presser(1)
    for _ in range(60):
        env.step(presser(env.agents))
    assert env.agents
    state = env.get_state()
    agents = list(env.agents)
    later = Presser(2)
    first = []
    for _ in range(300):
        if not env.agents:
            break
        actions = later(env.agents)
        first.append((actions, env.step(actions)[1], env.checksum()))
    env.set_state(state)
    assert env.agents == agents
    for actions, rewards, checksum in first:
        assert env.step(actions)[1] == rewards
        assert env.checksum() == checksum
    # Into another environment of the same options too.
    other = pyrokit.RoundEnv(**options)
    other.set_state(state)
    assert other.get_state() == state


def test_a_broken_state_is_refused_and_leaves_the_round_as_it_was():
    env = pyrokit.RoundEnv()
    env.reset(seed=2)
    for _ in range(100):
        env.step({p: 3 for p in env.agents})
    state = env.get_state()
    before = env.checksum()
    changed = bytearray(state)
    changed[60] ^= 1
    cases = {
        b"": "too short",
        state[:-5]: "length",
        b"X" + state[1:]: "does not start",
        bytes(changed): "checksum",
    }
    for bad, why in cases.items():
        with pytest.raises(ValueError, match=why):
            env.set_state(bad)
        assert env.checksum() == before


HEADER = 48  # the state's header; its checksum at bytes 24 to 31


def resealed(state):
    """The state with its header's checksum made to fit its round again."""
    body = bytes(state[HEADER:HEADER + pyrokit._pyrokit.ROUND_BYTES])
    out = bytearray(state)
    out[24:32] = pyrokit._pyrokit.round_checksum(body).to_bytes(8, "little")
    return bytes(out)


@pytest.mark.parametrize("offset,value,why", [
    (4, 700, "bomb number"),   # cell 0,0's bomb number: outside the table
    (0, 9, "terrain"),         # cell 0,0's terrain
    (2, -3, "item"),           # cell 0,0's item
])
def test_a_state_whose_round_points_outside_its_tables_is_refused(offset, value, why):
    env = pyrokit.RoundEnv()
    env.reset(seed=2)
    before = env.checksum()
    state = bytearray(env.get_state())
    assert resealed(state) == bytes(state)
    state[HEADER + offset:HEADER + offset + 2] = value.to_bytes(2, "little", signed=True)
    with pytest.raises(ValueError, match=why):
        env.set_state(resealed(state))
    assert env.checksum() == before


def test_step_checks_its_actions():
    env = pyrokit.RoundEnv(com="4:1")
    with pytest.raises(RuntimeError, match="reset"):
        env.step({})
    env.reset(seed=1)
    assert env.agents == ["player_1", "player_2", "player_3"]
    with pytest.raises(ValueError, match="missing: player_3"):
        env.step({"player_1": 0, "player_2": 0})
    with pytest.raises(ValueError, match="not live: player_4"):
        env.step({"player_1": 0, "player_2": 0, "player_3": 0, "player_4": 0})
    with pytest.raises(ValueError, match="0 to 17"):
        env.step({"player_1": 18, "player_2": 0, "player_3": 0})
    keys = pyrokit.RoundEnv(action_type="keys")
    keys.reset(seed=1)
    with pytest.raises(ValueError, match="five flags"):
        keys.step({a: (1, 0) for a in keys.agents})
    keys.step({a: pyrokit.Keys(up=True) for a in keys.agents})


@pytest.mark.parametrize("options,message", [
    ({"game_speed": 256}, "game_speed"),
    ({"wall_rate": -1}, "wall_rate"),
    ({"com": "5:1"}, "seat is 1 to 4"),
    ({"com": "2:4"}, "strength"),
    ({"com": "2,2"}, "twice"),
    ({"frame_skip": 0}, "frame_skip"),
    ({"time_limit": 0}, "time_limit"),
    ({"action_type": "mouse"}, "action_type"),
])
def test_bad_options_are_refused(options, message):
    with pytest.raises(ValueError, match=message):
        pyrokit.RoundEnv(**options)


def test_the_discrete_actions_are_the_keys_combinations():
    seen = set()
    for a in range(pyrokit.DISCRETE_ACTIONS):
        k = pyrokit.keys_of_action(a)
        assert not (k.up and k.down) and not (k.left and k.right)
        assert pyrokit.action_of_keys(k) == a
        seen.add(k)
    assert len(seen) == 18 and pyrokit.keys_of_action(0) == pyrokit.Keys()


def test_frame_skip_and_the_time_limit():
    skip = pyrokit.RoundEnv(frame_skip=3, time_limit=100)
    one = pyrokit.RoundEnv()
    skip.reset(seed=4)
    one.reset(seed=4)
    steps = 0
    while skip.agents:
        actions = {a: 2 for a in skip.agents}
        _, _, term, trunc, infos = skip.step(actions)
        for _ in range(3):
            if one.frame < 100:
                one.step({a: 2 for a in one.agents})
        steps += 1
        assert skip.checksum() == one.checksum()
    assert steps == 34 and skip.frame == 100
    assert all(trunc.values()) and not any(term.values())


def test_observations_show_the_round():
    env = pyrokit.RoundEnv(com="2:2")
    obs, _ = env.reset(seed=9)
    space = env.observation_space("player_1")
    for agent, o in obs.items():
        assert space.contains(o) and o["me"] == int(agent[-1]) - 1
    m, players = obs["player_1"]["map"], obs["player_1"]["players"]
    assert m[0, 0, :].tolist() == [3] * 35 and players[:, 2].tolist() == [1, 1, 1, 1]
    assert players[0, :2].tolist() == [1, 1] and players[3, :2].tolist() == [33, 17]
    # Player 1 drops a bomb (it acts in frame 12): the bomb shows with its
    # power, and its fuse counts.
    for f in range(14):
        obs, *_ = env.step({a: 9 if a == "player_1" and f < 12 else 0 for a in env.agents})
    m = obs["player_1"]["map"]
    assert m[2, 1, 1] == 1 and m[4, 1, 1] == players[0, 3] and m[3, 1, 1] == 2
    bombs = obs["player_1"]["bombs"]
    assert bombs[0, :3].tolist() == [1, 1, 1] and (bombs[1:] == -1).all()
    # Items under a wall stay hidden: only open cells show one.
    assert ((m[1] != 0) <= (m[0] == 0)).all()
    with pytest.raises(ValueError):
        obs["player_1"]["map"][0, 0, 0] = 5


def test_a_death_costs_and_the_last_one_standing_wins():
    # Three computer players of strength 3 against one that stands still.
    env = pyrokit.RoundEnv(com="2:3,3:3,4:3", time_limit=20000)
    env.reset(seed=21)
    total, last = 0.0, None
    while env.agents:
        _, rewards, term, trunc, infos = env.step({"player_1": 0})
        total += rewards["player_1"]
        last = (term, trunc, infos)
    term, trunc, infos = last
    assert term["player_1"] or trunc["player_1"]
    if term["player_1"]:
        assert total == -1.0
