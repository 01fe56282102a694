# apt-get that waits for a busy package manager, for the tools that install
# packages (tools/install-deps, tools/web); sourced, not run. Set apt_who to
# the name the messages start with.
#
# While another install holds the package manager (an automatic upgrade on
# a desktop), apt-get waits for it instead of failing at once with "Could
# not get lock", and we say so. apt waits by itself for dpkg's lock
# (DPkg::Lock::Timeout); for its other locks (the package lists, the
# download folder) we try again every few seconds, within the same time.
apt_lock_wait=${apt_lock_wait:-600}
apt_get() {
  local err status timeout=0 start=$SECONDS left sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  err=$(mktemp)
  while :; do
    status=0
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$timeout" "$@" 2>"$err" || status=$?
    [ "$status" -ne 0 ] || break
    grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$err" || break
    left=$((apt_lock_wait - (SECONDS - start)))
    [ "$left" -gt 0 ] || break
    if [ "$timeout" -eq 0 ]; then
      echo "${apt_who:-apt}: the package manager is busy (another install or an automatic upgrade);" \
           "waiting for it, up to $((apt_lock_wait / 60)) minutes" >&2
    else
      sleep 5
    fi
    timeout=$left
  done
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}
