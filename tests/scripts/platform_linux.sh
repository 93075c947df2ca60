#!/usr/bin/env bash
# The Linux platform services against a real X server: a virtual display with openbox
# for the window manager's hints and a session bus of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/velkin_linux_tests
if [ ! -x "$bin" ]; then
  echo "platform_linux: $bin is missing (script/build builds it)" >&2
  exit 1
fi
if [ "${VELKIN_PLATFORM_INNER:-}" != 1 ]; then
  export VELKIN_PLATFORM_INNER=1 NO_AT_BRIDGE=1
  exec timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi
source tests/scripts/lib/wait.bash
wm=
trap 'kill $wm 2>/dev/null || true' EXIT
start_openbox || { echo "platform_linux: openbox did not start" >&2; exit 1; }
"$bin" --gtest_brief=1 "$@"
