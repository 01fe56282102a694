#!/usr/bin/env python3
"""A small policy trained with PyTorch (REINFORCE) on a vector of rounds:
seat 1 against three idle players learns to burn walls and keep alive.

    python3 torch_policy.py [--updates N] [--rounds N] [--threads N]
"""

import argparse

import numpy as np
import torch
from torch import nn

import pyrokit

VIEW = 7  # the cells around the player the policy sees


def features(obs):
    """Per round: the 7 x 7 cells around player 1 (terrain, bombs, items)."""
    m = obs["map"].astype(np.float32)
    players = obs["players"]
    n = m.shape[0]
    pad = np.pad(m, ((0, 0), (0, 0), (VIEW // 2,) * 2, (VIEW // 2,) * 2), constant_values=3)
    out = np.empty((n, 3, VIEW, VIEW), np.float32)
    for i in range(n):
        x, y = players[i, 0, 0], players[i, 0, 1]
        win = pad[i, :, y:y + VIEW, x:x + VIEW]
        out[i, 0] = win[0] / 3
        out[i, 1] = win[2]
        out[i, 2] = win[1] > 0
    return torch.from_numpy(out.reshape(n, -1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--updates", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=16)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--horizon", type=int, default=64, help="steps per update")
    ap.add_argument("--seed", type=int, default=0)
    args = ap.parse_args()

    torch.manual_seed(args.seed)
    vec = pyrokit.RoundVector(args.rounds, threads=args.threads, seed=args.seed, frame_skip=6,
                              time_limit=720, wall_rate=40)
    policy = nn.Sequential(nn.Linear(3 * VIEW * VIEW, 64), nn.ReLU(), nn.Linear(64, pyrokit.DISCRETE_ACTIONS))
    opt = torch.optim.Adam(policy.parameters(), lr=3e-3)
    obs = vec.reset()
    for update in range(args.updates):
        log_probs, rewards = [], []
        for _ in range(args.horizon):
            logits = policy(features(obs))
            dist = torch.distributions.Categorical(logits=logits)
            action = dist.sample()
            actions = np.zeros((args.rounds, 4), np.int64)
            actions[:, 0] = action.numpy()
            walls_before = (obs["map"][:, 0] == 1).sum(axis=(1, 2))
            obs, reward, terminated, truncated, infos = vec.step(actions)
            walls_after = (obs["map"][:, 0] == 1).sum(axis=(1, 2))
            # Reward the round's outcome, and walls burnt on the way.
            shaped = reward[:, 0] + 0.05 * np.clip(walls_before - walls_after, 0, None) * ~infos["ended"]
            log_probs.append(dist.log_prob(action))
            rewards.append(torch.from_numpy(shaped.astype(np.float32)))
        returns, g = [], torch.zeros(args.rounds)
        for r in reversed(rewards):
            g = r + 0.97 * g
            returns.insert(0, g)
        returns = torch.stack(returns)
        advantage = (returns - returns.mean()) / (returns.std() + 1e-6)
        loss = -(torch.stack(log_probs) * advantage).mean()
        opt.zero_grad()
        loss.backward()
        opt.step()
        print(f"update {update + 1}: mean reward {torch.stack(rewards).sum(0).mean().item():.3f}, "
              f"loss {loss.item():.3f}")


if __name__ == "__main__":
    main()
