"""A player's action: its five keys as a value, or one of 18 discrete actions.

The discrete form is the bomb key (held or not) times up / down / neither
times left / right / neither: ``action = 9 * bomb + 3 * vertical +
horizontal`` with vertical 0 neither, 1 up, 2 down and horizontal 0
neither, 1 left, 2 right.  Action 0 holds no key.
"""

from collections import namedtuple

from . import _pyrokit

UP, DOWN, LEFT, RIGHT, BOMB = 1, 2, 4, 8, 16


class Keys(namedtuple("Keys", "up down left right bomb")):
    """The five keys of a player, each held (True) or not."""

    __slots__ = ()

    def __new__(cls, up=False, down=False, left=False, right=False, bomb=False):
        return super().__new__(cls, bool(up), bool(down), bool(left), bool(right), bool(bomb))

    @property
    def bits(self):
        return (UP if self.up else 0) | (DOWN if self.down else 0) | (LEFT if self.left else 0) \
            | (RIGHT if self.right else 0) | (BOMB if self.bomb else 0)

    @classmethod
    def from_bits(cls, bits):
        return cls(bits & UP, bits & DOWN, bits & LEFT, bits & RIGHT, bits & BOMB)


def keys_of_action(action):
    """The Keys of a discrete action (0 to 17)."""
    action = int(action)
    if not 0 <= action < _pyrokit.DISCRETE_ACTIONS:
        raise ValueError(f"a discrete action is 0 to {_pyrokit.DISCRETE_ACTIONS - 1}, not {action}")
    return Keys.from_bits(_pyrokit.keys_of_action(action))


def action_of_keys(keys):
    """The discrete action of Keys (up wins over down, left over right)."""
    return _pyrokit.action_of_keys(to_bits(keys))


def to_bits(action, discrete=False):
    """The key bits of an action: a discrete number, Keys, or five flags."""
    if discrete:
        try:
            a = int(action)
        except (TypeError, ValueError):
            raise TypeError(f"a discrete action is a number 0 to 17, not {action!r}") from None
        if not 0 <= a < _pyrokit.DISCRETE_ACTIONS:
            raise ValueError(f"a discrete action is 0 to {_pyrokit.DISCRETE_ACTIONS - 1}, not {a}")
        return _pyrokit.keys_of_action(a)
    if isinstance(action, Keys):
        return action.bits
    try:
        flags = list(action)
    except TypeError:
        raise TypeError(f"an action of keys is Keys or five flags (up, down, left, right, bomb), "
                        f"not {action!r}") from None
    if len(flags) != 5:
        raise ValueError(f"an action of keys has five flags (up, down, left, right, bomb), not {len(flags)}")
    return Keys(*flags).bits
