#!/usr/bin/env bash
# The real program started without an X11 display: one line on standard error that says what
# is missing and what it needs, and an exit code other than 0, at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(pwd)/${VELKIN_BIN:-build/velkin}"
[ -x "$bin" ] || { echo "no_display: $bin is missing (script/build builds it)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"

# A display number no X server listens on.
free=90
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
needs='Velkin needs an X11 session (XWayland works)'
# the environment | the line expected
cases=(
  "-u DISPLAY|velkin: no X11 display: DISPLAY is not set; $needs"
  "-u DISPLAY WAYLAND_DISPLAY=wayland-0|velkin: no X11 display: DISPLAY is not set; $needs"
  "DISPLAY=|velkin: no X11 display: DISPLAY is not set; $needs"
  "DISPLAY=:$free|velkin: no X11 display: cannot open DISPLAY \":$free\"; $needs"
  "DISPLAY=127.0.0.1:$free|velkin: no X11 display: cannot open DISPLAY \"127.0.0.1:$free\"; $needs"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r envs expected <<<"$c"
  rc=0
  # shellcheck disable=SC2086
  env $envs timeout 30 "$bin" >"$tmp/out" 2>"$tmp/err" || rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ] || [ "$(cat "$tmp/err")" != "$expected" ] || [ -s "$tmp/out" ]; then
    echo "no_display: FAIL: with $envs: exit $rc, stderr:" >&2
    sed 's/^/  | /' "$tmp/err" >&2
    failed=$((failed + 1))
  else
    echo "ok - with $envs: exit $rc and one line"
  fi
done
echo "no_display: $((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
