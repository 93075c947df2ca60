#!/usr/bin/env bash
# The desktop host's own tests: real GTK windows and WebKit views on the embedded
# page, on a virtual display with openbox for the window manager and a session bus of
# their own. The focus bar's tests run a second time with GTK scaling every window by
# two, so that physical and logical pixels differ.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/velkin_gtk_tests
if [ ! -x "$bin" ]; then
  echo "host_gtk: $bin is missing (script/build builds it)" >&2
  exit 1
fi
if [ "${VELKIN_HOST_GTK_INNER:-}" != 1 ]; then
  export VELKIN_HOST_GTK_INNER=1 NO_AT_BRIDGE=1
  exec timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi
source tests/scripts/lib/wait.bash
wm=
trap 'kill $wm 2>/dev/null || true' EXIT
start_openbox || { echo "host_gtk: openbox did not start" >&2; exit 1; }
"$bin" --gtest_brief=1 "$@"
GDK_SCALE=2 "$bin" --gtest_brief=1 "$@" --gtest_filter='FocusBar.*'
