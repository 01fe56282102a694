"""Demos: a Python episode's demo plays back in the game to the same
checksum, and a demo the game recorded reads into an episode that replays
it."""

import json
import os

import pytest

import pyrokit
from conftest import Presser, play_game


def game_checksum(tmp_path, demo, frame):
    state = tmp_path / "state.json"
    r = play_game(["--playdemo", str(demo), "--state", f"{frame}:{state}"], tmp_path)
    assert r.returncode == 0, r.stderr
    return int(json.loads(state.read_text())["battle"]["Checksum"], 16)


@pytest.mark.parametrize("seed,options,frames", [
    (5, {}, 400),
    (12, {"com": "3:2,4:3", "game_speed": 6, "item_rate": 101}, 700),
    (30, {"com": "1:3,2:3,3:3,4:3", "hard_wall_pattern": 0, "wall_rate": 20}, 6000),  # to the round's end
])
def test_a_python_episodes_demo_plays_back_in_the_game(tmp_path, seed, options, frames):
    env = pyrokit.RoundEnv(**options)
    env.reset(seed=seed)
    presser = Presser(seed)
    over = False
    while env.frame < frames and not over:
        _, _, term, _, infos = env.step(presser(env.agents))
        over = env._round.done
    demo = tmp_path / "episode.dem"
    env.write_demo(demo)
    text = demo.read_text()
    assert text.startswith("PYROKIT DEMO 2\n") and text.endswith(f"end {env.frame}\n")
    # The game compares the demo's sums as it plays (a difference ends it
    # with status 2) and gives the round's checksum at the end.
    assert game_checksum(tmp_path, demo, env.frame) == env.checksum()
    if over:
        assert "sum" in text


def test_a_demo_the_game_recorded_reads_into_an_episode(tmp_path):
    script = tmp_path / "keys.txt"
    # Player 1 (E X S F, Tab) walks and drops bombs; 3 and 4 are the game's.
    script.write_text("5 down F\n30 up F\n31 down TAB\n33 up TAB\n40 down X\n90 up X\n"
                      "100 down S\n101 down TAB\n104 up TAB\n160 up S\n")
    demo = tmp_path / "game.dem"
    r = play_game(["--screen", "battle", "--seed", "77", "--com", "3:2,4:3", "--frames", "600",
                   "--input", str(script), "--record", str(demo)], tmp_path)
    assert r.returncode == 0, r.stderr
    episode = pyrokit.read_demo(demo)
    assert episode.options["com"] == [0, 0, 2, 3] and episode.last == 600
    assert sorted(episode.sums) == list(range(60, 601, 60))
    env = episode.env()
    env.reset()
    for frame in range(1, 601):
        env.step(episode.actions(frame, env.agents))
        if frame in episode.sums:
            assert env.checksum() == episode.sums[frame], f"frame {frame}"
    # The computer players' keys as the demo holds them are the ones they chose again.
    assert (env.recorded_keys() == episode.keys[:600]).all()


def test_a_demo_that_is_none_or_starts_elsewhere_is_refused(tmp_path):
    cases = {
        "empty.dem": ("", "empty"),
        "title.dem": (None, "not in a round"),
        "cut.dem": ("PYROKIT DEMO 2\nclock 0\n", "end line"),
    }
    env = pyrokit.RoundEnv()
    env.reset(seed=1)
    env.step({a: 0 for a in env.agents})
    text = env.demo_text().replace("screen battle", "screen title")
    for name, (content, why) in cases.items():
        path = tmp_path / name
        path.write_text(text if content is None else content)
        with pytest.raises(ValueError, match=why):
            pyrokit.read_demo(path)
    with pytest.raises(ValueError, match="not a plain file"):
        pyrokit.read_demo(tmp_path)


def test_a_demo_that_cannot_be_written_leaves_no_file(tmp_path):
    env = pyrokit.RoundEnv()
    env.reset(seed=1)
    env.step({a: 0 for a in env.agents})
    good = tmp_path / "kept.dem"
    good.write_text("what was there")
    os.chmod(tmp_path, 0o500)
    try:
        if os.access(tmp_path, os.W_OK):
            pytest.skip("this user writes into any folder (root)")
        with pytest.raises(OSError):
            env.write_demo(good)
    finally:
        os.chmod(tmp_path, 0o700)
    assert good.read_text() == "what was there" and os.listdir(tmp_path) == ["kept.dem"]
    with pytest.raises(FileNotFoundError):
        env.write_demo(tmp_path / "no" / "such.dem")
    off = pyrokit.RoundEnv(record=False)
    off.reset(seed=1)
    with pytest.raises(RuntimeError, match="record=False"):
        off.write_demo(tmp_path / "x.dem")


def test_a_demo_goes_on_from_its_own_states_only(tmp_path):
    env = pyrokit.RoundEnv(com="4:2")
    env.reset(seed=8)
    presser = Presser(8)
    for _ in range(100):
        env.step(presser(env.agents))
    state = env.get_state()
    for _ in range(50):
        env.step({a: 9 for a in env.agents})
    # Back to its own state, and on another way: the demo is of that way.
    env.set_state(state)
    for _ in range(80):
        env.step(presser(env.agents))
    demo = tmp_path / "back.dem"
    env.write_demo(demo)
    assert game_checksum(tmp_path, demo, env.frame) == env.checksum()
    # A state of another episode: its keys are not this one's.
    other = pyrokit.RoundEnv(com="4:2")
    other.reset(seed=9)
    other.set_state(state)
    with pytest.raises(RuntimeError, match="did not give out"):
        other.write_demo(tmp_path / "x.dem")
    assert not (tmp_path / "x.dem").exists()
