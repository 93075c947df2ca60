#!/usr/bin/env bash
# The Windows build: velkin_core and the Win32 platform layer cross-compiled with
# mingw-w64, and their tests run under Wine in a Wine prefix of their own, on a virtual
# display (Wine needs an X server for windows).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${VELKIN_WIN32_BUILD:-build-win32}
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
for tool in x86_64-w64-mingw32-g++-posix "$wine" "$wineserver" xvfb-run openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "win32: $tool is missing (script/bootstrap installs it)" >&2
    exit 1
  fi
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
cmake --build "$build"

if [ "${VELKIN_WIN32_INNER:-}" != 1 ]; then
  prefix=$(mktemp -d /tmp/velkin-wine.XXXXXX)
  cleanup() {
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
  }
  trap cleanup EXIT
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" VELKIN_WIN32_INNER=1
  # A zone with daylight time, so the zone rules are exercised.
  export TZ=Europe/Berlin
  timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
  exit $?
fi

# A window manager: without one Wine waits on every window it maps.
source tests/scripts/lib/wait.bash
wm=
trap 'kill $wm 2>/dev/null || true' EXIT
start_openbox || { echo "win32: openbox did not start" >&2; exit 1; }
# A fresh prefix is made on first use; make it before the tests so no test waits on it.
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
"$wine" "$build/velkin_win32_tests.exe" --gtest_brief=1 "$@"
