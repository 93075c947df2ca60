# Shared by the desktop scripts (sourced, not run: script/test runs only tests/scripts/*.sh).

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
  local secs=$1
  shift
  local end=$((SECONDS + secs))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
