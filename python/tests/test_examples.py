"""The examples run, each with a small budget."""

import os
import subprocess
import sys

import pytest

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "examples")


def run(name, *args):
    r = subprocess.run([sys.executable, os.path.join(EXAMPLES, name), *args], capture_output=True, text=True,
                       timeout=600)
    assert r.returncode == 0, r.stderr
    return r.stdout


def test_the_random_agent_plays_rounds():
    out = run("random_agent.py", "--rounds", "2", "--time-limit", "3000")
    assert out.count("round ") == 2 and "checksum" in out


def test_the_search_agent_looks_ahead():
    out = run("search_agent.py", "--rounds", "1", "--depth", "3", "--time-limit", "600")
    assert "won" in out


def test_the_torch_policy_trains():
    try:
        import torch  # noqa: F401
    except ImportError:
        if os.environ.get("PYROKIT_TORCH_REQUIRED") == "1":
            pytest.fail("PyTorch is required here (PYROKIT_TORCH_REQUIRED=1) but python3-torch is not installed")
        pytest.skip("python3-torch is not installed (tools/install-deps --torch installs it)")
    out = run("torch_policy.py", "--updates", "3", "--rounds", "4", "--threads", "2", "--horizon", "16")
    assert out.count("update ") == 3
