#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed game from
# the link on the PATH: it finds its data in share/games/pyrokit and
# portgate beside itself in lib/games/pyrokit.
#   tests/installed_layout.sh BUILD-DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d /tmp/pyrokit-prefix.XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in lib/games/pyrokit/pyrokit lib/games/pyrokit/libportgate.so \
         share/games/pyrokit/FONT.bmp share/games/pyrokit/spr_R.bmp share/games/pyrokit/surf_r.bmp \
         share/games/pyrokit/kop.bmp share/games/pyrokit/Pyrokit.cfg; do
  [ -f "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
[ "$(readlink "$prefix/games/pyrokit")" = "../lib/games/pyrokit/pyrokit" ] || { echo "games/pyrokit: wrong link"; exit 1; }
if ls "$prefix/lib/games/pyrokit" | grep -v -e '^pyrokit$' -e '^libportgate.so$'; then
  echo "data in the program's folder"; exit 1
fi
# The data folder read-only, as a package leaves it; the player's settings
# go to their own folder.
chmod a-w "$prefix/share/games/pyrokit"
export XDG_CONFIG_HOME="$prefix/config"
cd "$prefix"
"$prefix/games/pyrokit" --headless --frames 2 --screen ready --screenshot 2:"$prefix/ready.png" \
  --trace "$prefix/trace.txt"
[ -s "$prefix/ready.png" ] || { echo "no screenshot"; exit 1; }
grep -q "R_Ready" "$prefix/trace.txt" || { echo "the ready screen was not shown"; cat "$prefix/trace.txt"; exit 1; }
chmod u+w "$prefix/share/games/pyrokit"
echo "installed game ran from $prefix"
