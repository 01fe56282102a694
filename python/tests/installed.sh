#!/bin/sh
# The module as cmake --install puts it under a prefix: the Python of that
# prefix imports it from there (and not from the build) and steps a round.
#   installed.sh BUILD PYTHON
set -eu
build=$1
python=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component python >/dev/null
site=$("$python" -c 'import sys; print("lib/python%d.%d/dist-packages" % sys.version_info[:2])')
test -f "$prefix/$site/pyrokit/__init__.py"
cd "$prefix"
PYTHONPATH="$prefix/$site" "$python" -c '
import sys, pyrokit
assert pyrokit.__file__.startswith(sys.argv[1]), pyrokit.__file__
env = pyrokit.RoundEnv()
env.reset(seed=5)
env.step({a: 0 for a in env.agents})
print("installed module steps:", env.checksum_text())
' "$prefix"
