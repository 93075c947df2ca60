# Shared by the scripts that start the real program on a virtual display (sourced, not run).
# Before sourcing, the script sets `script` (its name in messages) and `out` (its output
# folder); `log` is the program's output, shown when a check fails. A script whose program
# may be stuck sets `end_signal=KILL`, and one that writes a log per start sets `logs` to
# their pattern in `out` (velkin-*.log).

# Runs the script again on a virtual display with a session bus of its own (once).
if [ "${VELKIN_ON_VIRTUAL_DISPLAY:-}" != 1 ]; then
  export VELKIN_ON_VIRTUAL_DISPLAY=1
  exec timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi

mkdir -p "$out"
log="$out/velkin.log"
tmp="$(mktemp -d)"
# Every process the script starts goes here, to be ended with it.
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -"${end_signal:-TERM}" "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1

passed=0
fail() {
  echo "$script: FAIL: $*" >&2
  local shown
  for shown in "$out"/${logs:-velkin.log}; do
    [ -f "$shown" ] || continue
    echo "$script: $(basename "$shown"):" >&2
    sed 's/^/  | /' "$shown" >&2
  done
  echo "$passed passed, 1 failed"
  exit 1
}
ok() {
  echo "ok - $*"
  passed=$((passed + 1))
}
trap 'fail "unexpected failure at line $LINENO"' ERR
source tests/scripts/lib/wait.bash
