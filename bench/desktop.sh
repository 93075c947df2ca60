#!/usr/bin/env bash
# What the desktop program costs, beside a bare GTK + WebKitGTK window measured in the
# same run. Run by hand (not by script/test); it builds nothing of the program:
#
#   bench/desktop.sh [VELKIN]          VELKIN defaults to build-release/velkin
#
# On a virtual display (Xvfb 1280x800, openbox, a private session bus, fresh data and
# config folders per start) it prints one table:
# - exec to page drawn: from just before exec to the page's report of its first frame
#   (the page posts a message after the first requestAnimationFrame that follows its first
#   render; the host prints the arrival time when VELKIN_REPORT_DRAWN=1); median of RUNS,
#   the reference's starts alternating with the program's;
# - PSS of every process of the program (velkin and its WebKit web and network processes),
#   main window only, then with the focus bar shown, 5 s after the page is drawn. The
#   kernel splits each library page among all processes on the machine that map it, so its
#   figure falls when other WebKit programs or X servers run (the count of those is
#   printed). The goal is checked against the figure on a machine that runs only this
#   display and the program: pages split among the program's processes and this run's
#   X server and window manager only (bench/pss_alone.py), the same whatever else runs;
#   the figure with pages shared among the program's own processes only is printed too;
# - CPU over SECS seconds (60) of all those processes with no session, a session running
#   and the session paused (beside the reference idle, and for the running session beside
#   the reference with both its windows changing a text once a second, as the clock does;
#   that reference also painted on the CPU with the engine settings the program sets, as the
#   program's views are painted);
#   the session is started on the page (a task typed into today's column and its Start
#   button clicked with xdotool) and paused through the tray menu on the bus, each phase
#   measured from 5 s after its start;
# - wake-ups a second in each of those phases (context switches, voluntary and involuntary,
#   of every thread of the processes, sampled from /proc every 0.2 s by bench/proc_sample.py:
#   threads that end count up to their last sample), by process and the largest threads;
# - database commits per minute with the session running (another connection's
#   PRAGMA data_version, polled every 50 ms), and the messages the program sends on the
#   session bus meanwhile (dbus-monitor);
# - the processes of the program;
# - a long phase of LONG_MINUTES (60; 0 leaves it out): the least-squares slope of the
#   anonymous memory of all processes with a session running, the main window shown and,
#   in a second start at the same time, closed to the tray, beside the reference ticking
#   (sampled every LONG_EVERY seconds, 10).
# The reference (bench/bare_webview.c) is built here with the system compiler. Six
# screenshots of the focus bar half a second apart (both steps of the dot's pulse) go to
# test-output/bench-desktop/ (or OUT). SECS, RUNS and LONG_MINUTES shorten a trial run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${VELKIN_BENCH_INNER:-}" != 1 ]; then
  export VELKIN_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi

bin="$(realpath "${1:-build-release/velkin}")"
[ -x "$bin" ] || { echo "no program at $bin (CMAKE_BUILD_PARALLEL_LEVEL=6 script/build release)" >&2; exit 2; }
runs="${RUNS:-5}"
secs="${SECS:-60}"
out="$(realpath -m "${OUT:-test-output/bench-desktop}")"
mkdir -p "$out"
tmp="$(mktemp -d)"
pids=()
cgroups=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  # A group goes once its last process (the engine's, after the program) has ended.
  for c in "${cgroups[@]}"; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do rmdir "$c" 2>/dev/null && break; sleep 0.2; done
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1

die() { echo "desktop bench: $*" >&2; exit 1; }
# wait_for SECS CMD...
source tests/scripts/lib/wait.bash

cc -O2 -o "$tmp/bare" bench/bare_webview.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) ||
  die "cannot build the reference window"

start_openbox "$tmp/openbox.log" || die "openbox did not start: $(cat "$tmp/openbox.log")"
pids+=($wm)
# This run's X server and window manager, which map some of the same libraries.
display_pids=($wm)
for p in $(pgrep -x Xvfb); do
  tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null | grep -q -- " $DISPLAY " && display_pids+=("$p")
done

# The process and all its descendants.
tree() {
  local all=($1) frontier=($1) next
  while [ ${#frontier[@]} -gt 0 ]; do
    next=()
    for p in "${frontier[@]}"; do
      for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do next+=("$c"); done
    done
    all+=("${next[@]}")
    frontier=("${next[@]}")
  done
  echo "${all[@]}"
}
# Total PSS in MB of a process tree.
pss_mb() {
  local kb=0 p v
  for p in $(tree "$1"); do
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    kb=$((kb + ${v:-0}))
  done
  awk -v k="$kb" 'BEGIN {printf "%.1f", k / 1024}'
}
# The same as on a machine running only this display and the program, then with pages
# shared among the program's own processes only: two figures (bench/pss_alone.py).
pss_alone_mb() { python3 bench/pss_alone.py $(tree "$1") --with "${display_pids[@]}"; }
# Processes outside the tree that map the engine's library: the kernel's figure splits its
# pages with them.
engine_mappers() {
  local own=" $(tree "$1") " n=0 m
  for m in /proc/[0-9]*/maps; do
    m=${m#/proc/}
    m=${m%/maps}
    [[ $own == *" $m "* ]] && continue
    grep -qs libwebkit2gtk /proc/"$m"/maps && n=$((n + 1))
  done
  echo "$n"
}
# CPU time of each start is read from a control group of its own when one can be made
# (as root): exact, and with the threads that ended meanwhile. Otherwise from the kernel's
# clock ticks of the process tree, which step by 10 ms per process and per user and system
# time, so a 60 s figure of the three processes is only good to about 0.05 % of a core.
cg_parent=""
cg_kind=""
if [ -f /sys/fs/cgroup/cgroup.controllers ] && mkdir -p "/sys/fs/cgroup/velkin-bench.$$" 2>/dev/null; then
  cg_parent="/sys/fs/cgroup/velkin-bench.$$" cg_kind=v2
elif [ -d /sys/fs/cgroup/cpuacct ] && mkdir -p "/sys/fs/cgroup/cpuacct/velkin-bench.$$" 2>/dev/null; then
  cg_parent="/sys/fs/cgroup/cpuacct/velkin-bench.$$" cg_kind=v1
fi
[ -z "$cg_parent" ] || cgroups+=("$cg_parent")
cg=""
# A fresh group for the next start (none without groups); emptied groups go at the end.
new_cgroup() {
  cg=""
  [ -n "$cg_parent" ] || return 0
  cg="$cg_parent/start-${#cgroups[@]}"
  if mkdir "$cg" 2>/dev/null; then
    cgroups=("$cg" "${cgroups[@]}")
  else
    cg=""
  fi
}
# in_cgroup GROUP CMD...: runs CMD in GROUP (none: as it is).
in_cgroup() {
  local group=$1
  shift
  [ -z "$group" ] || echo "$BASHPID" >"$group/cgroup.procs" 2>/dev/null || true
  exec "$@"
}
in_group() { grep -qx "$1" "$cg/cgroup.procs"; }
# CPU time used so far by the latest start, in ns: $1 its process.
cpu_ns() {
  if [ -n "$cg" ]; then
    if [ "$cg_kind" = v2 ]; then
      awk '$1 == "usage_usec" {printf "%.0f", $2 * 1000}' "$cg/cpu.stat"
    else
      cat "$cg/cpuacct.usage"
    fi
    return
  fi
  local t=0 p v
  for p in $(tree "$1"); do
    v=$(awk '{print $14 + $15}' /proc/"$p"/stat 2>/dev/null || echo 0)
    t=$((t + ${v:-0}))
  done
  awk -v t="$t" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.0f", t * 1e9 / hz}'
}
cpu_source() { if [ -n "$cg_parent" ]; then echo "a control group per start ($cg_kind)"; else echo "the processes' clock ticks"; fi; }
# Per cent of one core used by the latest start over $secs seconds; $2, a file for its
# wake-ups over the same seconds (bench/proc_sample.py).
cpu_pct() {
  local a b t0 t1
  a=$(cpu_ns "$1")
  t0=$(date +%s%N)
  if [ -n "${2:-}" ]; then
    python3 bench/proc_sample.py wakeups "$secs" "$1" >"$2"
  else
    sleep "$secs"
  fi
  b=$(cpu_ns "$1")
  t1=$(date +%s%N)
  awk -v d=$((b - a)) -v ns=$((t1 - t0)) 'BEGIN {printf "%.2f", 100 * d / ns}'
}
procs() { tree "$1" | wc -w; }
each_pss() {
  local p out=()
  for p in $(tree "$1"); do out+=("$(cat /proc/"$p"/comm) $(awk '/^Pss:/ {printf "%.0f", $2 / 1024}' /proc/"$p"/smaps_rollup)"); done
  local IFS=,
  echo "${out[*]}"
}
proc_names() {
  local p names=()
  for p in $(tree "$1"); do names+=("$(cat /proc/"$p"/comm)"); done
  echo "${names[*]}"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# More variables for the next start of the program (its own session bus), and of the reference.
start_env=()
bare_env=()
# Starts a program with fresh folders; $1: velkin|bare, then its arguments. Sets $app, $log, $t_exec.
start() {
  local kind=$1
  shift
  local home
  home=$(mktemp -d "$tmp/run.XXXX")
  log="$home/log"
  new_cgroup
  t_exec=$(date +%s%6N)
  if [ "$kind" = velkin ]; then
    in_cgroup "$cg" env "${start_env[@]}" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" VELKIN_REPORT_DRAWN=1 "$bin" "$@" >"$log" 2>&1 &
  else
    in_cgroup "$cg" env "${bare_env[@]}" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$tmp/bare" "$@" >"$log" 2>&1 &
  fi
  app=$!
  pids+=($app)
  data="$home/data"
  # A start that could not join its group: CPU from the clock ticks from here on.
  if [ -n "$cg" ] && ! wait_for 5 in_group "$app"; then
    cg="" cg_parent=""
  fi
}
drawn_at() { awk -v l="$1" '$1 == "drawn" && $2 == l {print $3; exit}' "$log"; }
has_drawn() { [ -n "$(drawn_at "$1")" ]; }
wait_drawn() { wait_for 30 has_drawn "$1" || die "no drawn report for $1: $(cat "$log")"; }
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
# One start: ms from exec to the page's report of its first frame.
startup_ms() {
  start "$1"
  wait_drawn "$2"
  echo $((($(drawn_at "$2") - t_exec) / 1000))
  stop
  sleep 0.5
}
# The reference's and the program's starts alternate, so a change in the machine's load
# falls on both alike.
: >"$tmp/start-bare"
: >"$tmp/start-velkin"
for ((i = 0; i < runs; i++)); do
  startup_ms bare bare >>"$tmp/start-bare"
  startup_ms velkin main >>"$tmp/start-velkin"
done

# ---- the reference ----
bare_start=$(median <"$tmp/start-bare")
start bare
wait_drawn bare
sleep 5
bare_pss1=$(pss_mb "$app")
read -r bare_quiet1 bare_alone1 <<<"$(pss_alone_mb "$app")"
bare_others1=$(engine_mappers "$app")
bare_procs=$(procs "$app")
bare_names=$(proc_names "$app")
bare_cpu=$(cpu_pct "$app" "$tmp/wake-bare")
stop
start bare --two
wait_drawn bare-second
sleep 5
bare_pss2=$(pss_mb "$app")
read -r bare_quiet2 bare_alone2 <<<"$(pss_alone_mb "$app")"
bare_others2=$(engine_mappers "$app")
stop
# One phase of the reference with both windows: $1 gets its CPU, $3 its wake-ups, measured
# from $2 s after it drew; its arguments follow.
bare_phase() {
  local var=$1 settle=$2 wakes=$3
  shift 3
  start bare --two "$@"
  wait_drawn bare-second
  sleep "$settle"
  printf -v "$var" '%s' "$(cpu_pct "$app" "$wakes")"
  stop
}
# The reference for a running session: both windows change a text once a second.
bare_phase bare_cpu_tick 2 "$tmp/wake-bare-tick" --tick
# The same painted as the program paints: on the CPU, with the engine settings the program
# sets for itself (no DMA-BUF renderer, no GL in this process, scripts compiled where they run).
bare_env=(WEBKIT_DISABLE_DMABUF_RENDERER=1 GDK_GL=disable JSC_useConcurrentJIT=0 JSC_numberOfGCMarkers=2)
bare_phase bare_cpu_tick_cpu 2 "$tmp/wake-bare-tick-cpu" --tick --cpu
bare_phase bare_cpu_idle_cpu 5 "$tmp/wake-bare-cpu" --cpu
bare_env=()

# ---- the program ----
v_start=$(median <"$tmp/start-velkin")
start velkin
wait_drawn main
sleep 5
v_pss1=$(pss_mb "$app")
read -r v_quiet1 v_alone1 <<<"$(pss_alone_mb "$app")"
v_others1=$(engine_mappers "$app")
v_each1=$(each_pss "$app")
v_procs=$(procs "$app")
v_names=$(proc_names "$app")
v_cpu_none=$(cpu_pct "$app" "$tmp/wake-none")

# A task typed into today's column (the first), then its Start button: fixed places on
# the 1280x800 screen with the main window of the latest start maximised and in front.
bar=""
find_bar() { bar=$(xdotool search --all --onlyvisible --pid "$app" --name '^Velkin Focus$' 2>/dev/null | head -n1) && [ -n "$bar" ]; }
start_session() {
  xdotool mousemove 388 193 click 1
  sleep 0.3
  xdotool type --delay 20 "Bench task"
  xdotool key Return
  sleep 1.5
  # The button stays disabled until the page knows the session state: pressed again if need be.
  for try in 1 2 3; do
    xdotool mousemove 444 328 click 1
    wait_for 5 find_bar && break
  done
  find_bar || { import -window root "$out/no-session.png"; die "no session started (see $out/no-session.png)"; }
  xdotool mousemove 1200 700
}
start_session
sleep 5
v_pss2=$(pss_mb "$app")
read -r v_quiet2 v_alone2 <<<"$(pss_alone_mb "$app")"
v_others2=$(engine_mappers "$app")
# The dot changes with the clock's second: shots half a second apart for 2.5 s hold both of
# its opacities, whenever the first one falls within a second.
for i in 1 2 3 4 5 6; do
  import -window "$bar" "$out/focusbar-$i.png"
  if [ "$i" -lt 6 ]; then sleep 0.5; fi
done
import -window root "$out/screen-running.png"

db="$data/com.velkin.desktop/velkin.db"
python3 - "$db" "$secs" >"$tmp/commits" <<'EOF' &
import sqlite3, sys, time
conn = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
end = time.monotonic() + float(sys.argv[2])
last, n = None, 0
while time.monotonic() < end:
    v = conn.execute("PRAGMA data_version").fetchone()[0]
    if last is not None and v != last:
        n += 1
    last = v
    time.sleep(0.05)
print(n)
EOF
commits_pid=$!
# What the program sends on the session bus meanwhile (tray menu and title updates).
owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetNameOwner com.velkin.desktop | grep -o ":[0-9.]*")
timeout "$secs" dbus-monitor --session --profile "sender='$owner'" >"$tmp/bus" 2>/dev/null &
bus_pid=$!
v_cpu_run=$(cpu_pct "$app" "$tmp/wake-run")
wait "$commits_pid"
wait "$bus_pid" || true
v_commits=$(awk -v n="$(cat "$tmp/commits")" -v s="$secs" 'BEGIN {printf "%.1f", n * 60 / s}')
bus_rate() { awk -v s="$secs" '$1 == "sig" || $1 == "mc" || $1 == "mr" || $1 == "err" {n++} END {printf "%.0f", n * 60 / s}' "$1"; }
v_bus=$(bus_rate "$tmp/bus")

# Pause through the tray menu, as a panel would click it.
menu=/org/ayatana/NotificationItem/velkin/Menu
layout=$(gdbus call --session --dest com.velkin.desktop --object-path $menu \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
pause_id=$(grep -o "([0-9]*, {'label': <'Pause'>" <<<"$layout" | grep -o '[0-9]*' | head -n1)
[ -n "$pause_id" ] || die "no Pause item in the tray menu: $layout"
gdbus call --session --dest com.velkin.desktop --object-path $menu \
  --method com.canonical.dbusmenu.Event -- "$pause_id" clicked '<int32 0>' 0 >/dev/null
# Measured from 5 s after the pause, as the running session is from 5 s after its start: the
# pause's own redraws in both windows and the tray menu are no part of a paused second.
sleep 5
timeout "$secs" dbus-monitor --session --profile "sender='$owner'" >"$tmp/bus-paused" 2>/dev/null &
bus_pid=$!
v_cpu_pause=$(cpu_pct "$app" "$tmp/wake-pause")
wait "$bus_pid" || true
v_bus_paused=$(bus_rate "$tmp/bus-paused")
import -window root "$out/screen-paused.png"
stop

# ---- the long phase: memory through a running session ----
# Three starts side by side for LONG_MINUTES: the reference with both windows ticking, the
# program with a session running and its main window shown, and another with its main
# window closed to the tray (on a session bus of its own: one program a bus). The anonymous
# memory of all processes of each is sampled every LONG_EVERY seconds from 5 s after its
# session started; the least-squares slope is printed.
long_min="${LONG_MINUTES:-60}"
long_every="${LONG_EVERY:-10}"
# Each start on a display of its own, with its own window manager: on one display the two
# focus bars would sit on each other, each raising itself, and every window would be drawn
# again whenever another's covered it, which no single program sees.
own_display() {
  local fd_file="$tmp/display.$RANDOM" n
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -ac >"$fd_file" 2>/dev/null &
  pids+=($!)
  wait_for 10 test -s "$fd_file" || die "no display for the long phase"
  n=$(head -n1 "$fd_file")
  export DISPLAY=":$n"
  start_openbox "$tmp/openbox-$n.log" || die "openbox did not start on :$n"
  pids+=($wm)
}
if awk -v m="$long_min" 'BEGIN {exit !(m > 0)}'; then
  long_secs=$(awk -v m="$long_min" 'BEGIN {printf "%.0f", m * 60}')
  first_display=$DISPLAY
  own_display
  start bare --two --tick
  wait_drawn bare-second
  long_bare=$app
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
  read -r bus_addr bus_daemon <<<"$bus"
  pids+=("$bus_daemon")
  start_env=(DBUS_SESSION_BUS_ADDRESS="$bus_addr")
  own_display
  start velkin
  start_env=()
  wait_drawn main
  long_hidden=$app
  start_session
  main_shown() { xdotool search --all --onlyvisible --pid "$long_hidden" --name '^Velkin$' >/dev/null 2>&1; }
  # Closed as a person closes it: the window manager's close (openbox: Alt+F4).
  for try in 1 2 3; do
    w=$(xdotool search --all --onlyvisible --pid "$long_hidden" --name '^Velkin$' | head -n1)
    [ -n "$w" ] || break
    xdotool windowactivate --sync "$w" key alt+F4 || true
    wait_for 5 bash -c '! xdotool search --all --onlyvisible --pid '"$long_hidden"' --name "^Velkin\$"' && break
  done
  ! main_shown || die "the main window of the long phase's second start did not close"
  own_display
  start velkin
  wait_drawn main
  long_shown=$app
  start_session
  sleep 5
  python3 bench/proc_sample.py anon "$long_secs" "$long_every" "$long_bare" >"$tmp/long-bare" &
  l1=$!
  python3 bench/proc_sample.py anon "$long_secs" "$long_every" "$long_shown" >"$tmp/long-shown" &
  l2=$!
  python3 bench/proc_sample.py anon "$long_secs" "$long_every" "$long_hidden" >"$tmp/long-hidden" &
  l3=$!
  wait "$l1" "$l2" "$l3"
  import -window root "$out/screen-long.png"
  export DISPLAY=$first_display
  for p in "$long_bare" "$long_shown" "$long_hidden" "$bus_daemon"; do kill "$p" 2>/dev/null || true; done
  for p in "$long_bare" "$long_shown" "$long_hidden"; do wait "$p" 2>/dev/null || true; done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
row() { printf '%-48s %10s %10s %8s   %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"; }
echo
printf '%-48s %10s %10s %8s   %s\n' "measure" "velkin" "bare" "ratio" "goal"
row "exec to page drawn, ms (median of $runs)" "$v_start" "$bare_start" "< 600"
row "PSS, main window only, MB" "$v_quiet1" "$bare_quiet1" "< 200"
row "PSS, main window + focus bar, MB" "$v_quiet2" "$bare_quiet2" "< 220"
row "  kernel's count, main ($v_others1 / $bare_others1 others)" "$v_pss1" "$bare_pss1" ""
row "  kernel's count, + bar ($v_others2 / $bare_others2 others)" "$v_pss2" "$bare_pss2" ""
row "  shared only among its own, main" "$v_alone1" "$bare_alone1" ""
row "  shared only among its own, + bar" "$v_alone2" "$bare_alone2" ""
row "CPU, session running, % of a core ($secs s)" "$v_cpu_run" "$bare_cpu_tick" "<= 0.25"
row "CPU, session paused, % of a core" "$v_cpu_pause" "$bare_cpu" "<= 0.12"
row "CPU, no session, % of a core" "$v_cpu_none" "$bare_cpu" "<= 0.05"
wake() { awk '$1 == "total" {print $2}' "$1"; }
row "wake-ups a second, session running" "$(wake "$tmp/wake-run")" "$(wake "$tmp/wake-bare-tick")" "<= 12"
row "wake-ups a second, session paused" "$(wake "$tmp/wake-pause")" "$(wake "$tmp/wake-bare")" "<= 6"
row "wake-ups a second, no session" "$(wake "$tmp/wake-none")" "$(wake "$tmp/wake-bare")" "<= 2"
echo "  beside the reference painted on the CPU as the program's views are:"
row "  CPU, session running / ticking, % of a core" "$v_cpu_run" "$bare_cpu_tick_cpu" ""
row "  CPU, no session / idle, % of a core" "$v_cpu_none" "$bare_cpu_idle_cpu" ""
row "  wake-ups a second, session running / ticking" "$(wake "$tmp/wake-run")" "$(wake "$tmp/wake-bare-tick-cpu")" ""
row "  wake-ups a second, no session / idle" "$(wake "$tmp/wake-none")" "$(wake "$tmp/wake-bare-cpu")" ""
if [ -n "${long_secs:-}" ]; then
  slope() { awk '$1 == "slope" {print $2}' "$1"; }
  row "anon memory, MB a minute ($long_min min), main shown" "$(slope "$tmp/long-shown")" "$(slope "$tmp/long-bare")" "< 0.05"
  row "anon memory, MB a minute ($long_min min), main hidden" "$(slope "$tmp/long-hidden")" "$(slope "$tmp/long-bare")" "< 0.05"
fi
row "database commits per minute, session running" "$v_commits" "0" ""
row "bus messages sent per minute, session running" "$v_bus" "0" ""
row "bus messages sent per minute, session paused" "$v_bus_paused" "0" ""
row "processes" "$v_procs" "$bare_procs" ""
echo
echo "velkin: $v_names (PSS, MB, main window only: $v_each1)"
echo "bare:   $bare_names"
echo "PSS: as on a machine running only this display and the program; the kernel's count also"
echo "splits library pages with the other processes on the machine that map the engine (others)."
echo "CPU running: beside the reference with both its windows changing a text once a second;"
echo "CPU time read from $(cpu_source)."
echo "Wake-ups: context switches of every thread of the processes (bench/proc_sample.py); by"
echo "process, and the largest threads (process/thread), a second:"
wake_detail() {
  local procs threads
  procs=$(awk '$1 == "proc" {printf "%s%s %s", sep, $2, $3; sep = ", "}' "$2")
  threads=$(awk '$1 == "thread" {printf "%s%s %s", sep, $2, $3; sep = ", "}' "$2")
  printf '  %-16s %s\n  %-16s   threads: %s\n' "$1" "$procs" "" "$threads"
}
wake_detail "running" "$tmp/wake-run"
wake_detail "paused" "$tmp/wake-pause"
wake_detail "no session" "$tmp/wake-none"
wake_detail "bare, ticking" "$tmp/wake-bare-tick"
wake_detail "bare" "$tmp/wake-bare"
wake_detail "bare CPU, ticking" "$tmp/wake-bare-tick-cpu"
wake_detail "bare CPU" "$tmp/wake-bare-cpu"
if [ -n "${long_secs:-}" ]; then
  long_line() { awk '$1 == "slope" {printf "%s MB to %s MB, %s samples", $4, $6, $8}' "$1"; }
  echo "Long phase, anonymous memory of all processes, every $long_every s: main shown $(long_line "$tmp/long-shown");"
  echo "  main hidden $(long_line "$tmp/long-hidden"); bare $(long_line "$tmp/long-bare")."
fi
echo "focus bar shots, 0.5 s apart: $out/focusbar-[1-6].png"
