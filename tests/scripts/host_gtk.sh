#!/usr/bin/env bash
# The desktop host's own tests: real GTK windows and WebKit views on the embedded
# page, on a virtual display with a session bus of their own.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/velkin_gtk_tests
if [ ! -x "$bin" ]; then
  echo "host_gtk: $bin is missing (script/build builds it)" >&2
  exit 1
fi
export NO_AT_BRIDGE=1
exec timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$bin" --gtest_brief=1
