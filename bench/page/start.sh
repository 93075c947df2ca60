#!/usr/bin/env bash
# The page's start in the real window with a large data folder, beside a folder of one task
# in the same run. By hand (not script/test), after script/build debug:
#
#   bench/page/start.sh [TASKS] [RUNS]      TASKS defaults to 100000, RUNS to 3
#
# BIN names another build of the bench program (build-release/velkin_page_start_bench); like
# the program it finds its engine/ folder beside it (a copy elsewhere needs a link to one).
# Each run also starts on a folder of 2,000 open tasks (the browser bench's edits data) and
# times its first load and ten quick-adds until every answer is in.
# VISITS sets how many times the Completed view is visited from the board (6), at rest and
# again after the program's own collection of the script heap.
# VELKIN_BENCH_TRACE=1 also prints when each call of the start was sent and answered, and the
# web process's PSS by kind of mapping (the allocator's heap, anonymous mappings) at each reading.
#
# The folders are made once through the core (bench/page/make_folder.py, build/velkin-call)
# and kept in build/page-bench-data/; each start runs on a fresh copy. On a virtual display
# (Xvfb 1280x800, openbox, a private session bus).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${VELKIN_BENCH_INNER:-}" != 1 ]; then
  export VELKIN_BENCH_INNER=1 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi
source tests/scripts/lib/wait.bash
tasks="${1:-100000}"
runs="${2:-3}"
bin="${BIN:-build/velkin_page_start_bench}"
[ -x "$bin" ] && [ -x build/velkin-call ] || { echo "$bin or build/velkin-call is missing (script/build debug)" >&2; exit 2; }
data=build/page-bench-data
big="$data/tasks-$tasks"
small="$data/one-task"
if [ ! -f "$big/velkin.db" ]; then
  rm -rf "$big"
  bench/page/make_folder.py "$big" "$tasks"
fi
edits="$data/open-2000"
if [ ! -f "$edits/velkin.db" ]; then
  rm -rf "$edits"
  bench/page/make_folder.py --edits "$edits"
fi
if [ ! -f "$small/velkin.db" ]; then
  rm -rf "$small"
  printf 'call task_create {"input":{"title":"One task","scheduled_date":"%s"}}\n' "$(date +%F)" |
    build/velkin-call --data-dir "$small" >/dev/null
fi
wm=
trap 'kill $wm 2>/dev/null || true' EXIT
start_openbox || { echo "openbox did not start" >&2; exit 1; }
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" "$big" "$small" "$runs" "$edits"
