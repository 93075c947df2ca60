#!/usr/bin/env bash
# The real program when its engine settings cannot work: its EGL vendor's library missing
# beside the vendor file, the user's GDK_GL, all of them turned off by VELKIN_ENGINE_DEFAULTS,
# a web process that ends as the first page loads, and one that keeps ending. Each time the
# page is drawn, and a web process that ends is loaded again only a few times a minute.
# Output goes to test-output/engine-fallback/.
set -euo pipefail
cd "$(dirname "$0")/../.."

bin="$(pwd)/${VELKIN_BIN:-build/velkin}"
script="engine fallback" out="$(pwd)/test-output/engine-fallback"
source tests/scripts/lib/program_script.bash
rm -f "$out"/*
[ -x "$bin" ] || fail "$bin is missing (script/build builds it)"
start_openbox "$out/openbox.log" || fail "openbox did not start"
pids+=($wm)

# Starts program $1 with the environment entries after it on fresh folders; sets `app`.
launch() {
  local program=$1 home="$tmp/home-$RANDOM"
  shift
  env XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$@" "$program" >"$log" 2>&1 &
  app=$!
  pids+=($app)
}
# Keeps what a failing start shows under the start's name ($1): the program's log and its
# child processes (its screenshot is already saved under that name).
keep_start() {
  cp "$log" "$out/velkin-$1.log"
  ps --ppid "$app" -o pid,stat,etimes,comm >"$out/processes-$1.txt" 2>&1 || true
}
# Waits for the page of the program's window; sets `main`. The arguments name the start; a
# failing start's screenshot, log and child processes are kept under that name.
wait_page() {
  local name
  name=$(tr -cs 'A-Za-z0-9=' '-' <<<"${*:-start}" | sed 's/-*$//')
  main=$(wait_window 30 --onlyvisible --name '^Velkin$') || { keep_start "$name"; fail "no window \"Velkin\" ($*)"; }
  wait_for 30 page_drawn "$main" "$out/page-$name.png" ||
    { keep_start "$name"; fail "the page is blank ($*; see $out/page-$name.png, velkin-$name.log, processes-$name.txt)"; }
}
start() {
  launch "$@"
  shift
  wait_page "$@"
}
stop() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with $? after SIGTERM"
}
web_process() { ps --ppid "$app" -o pid=,comm= | awk '$2 == "WebKitWebProces" { print $1; exit }'; }
web_processes() { ps --ppid "$app" -o pid=,comm= | awk '$2 == "WebKitWebProces" { n++ } END { print n + 0 }'; }
# The program's engine settings that every start without GDK_GL has, and the one it sets only
# when the EGL vendor's library is there.
engine_settings=(Malloc GLIBC_TUNABLES JSC_heapGrowthMaxIncrease JSC_smallHeapGrowthFactor JSC_numberOfGCMarkers
  JSC_useConcurrentJIT WEBKIT_DISABLE_DMABUF_RENDERER)
# The variable names of the program's engine settings in the web process's environment.
web_engine_env() {
  local web names
  web=$(web_process) || return 1
  names=$(IFS='|'; echo "${engine_settings[*]}|__EGL_VENDOR_LIBRARY_FILENAMES")
  tr '\0' '\n' </proc/"$web"/environ | grep -oE "^($names)=" | tr -d '=' | sort | tr '\n' ' ' || true
}
web_started() { grep -q libvelkin-page-events "/proc/$1/maps" 2>/dev/null; }
ended_lines() { grep -c "the page's process ended" "$log" || true; }
# Ends the views' web process (sets `web`) as soon as it runs the program's page library,
# polled without a pause (that takes a few ms after it starts). One the program has just
# started again (the first ended by itself at start, as the GL driver has it do now and then)
# is left until then: the engine ends the whole program when a process it starts ends before
# reporting in. The arguments name the start.
end_web() {
  local end=$((SECONDS + 30))
  until web=$(web_process) && [ -n "$web" ] && web_started "$web"; do
    [ $SECONDS -lt $end ] || fail "no web process running the page library ($*)"
  done
  # With `end_after` set, that many seconds later (it may have ended by itself meanwhile).
  [ -z "${end_after:-}" ] || sleep "$end_after"
  kill -KILL "$web" 2>/dev/null || [ -n "${end_after:-}" ]
}
# A page's last frame may still be shown after its process ended: drawn counts once the
# program has seen the end.
ended_once() { [ "$(ended_lines)" -ge 1 ]; }
# Launches program $3 with the environment entries after it and ends its web process (end_web)
# until the program sees the end: on a busy machine the end can come before the engine gave
# the process its page, and the engine starts the next one without a word to the program. Up to
# $2 starts; $1 names them.
launch_and_end_web() {
  local name=$1 tries=$2 try
  shift 2
  for try in $(seq "$tries"); do
    launch "$@"
    end_web "$name"
    wait_for 15 ended_once && return 0
    stop
  done
  fail "the program did not see its web process end ($name, $tries starts)"
}

# A packager dropped the vendor's library and left its description: the program sees the
# library is not there and the engine takes the system's GL, at once.
prog="$tmp/prog"
mkdir -p "$prog/engine"
cp "$bin" "$prog/velkin"
cp "$(dirname "$bin")/engine/velkin-engine-egl.json" "$prog/engine/"
start "$prog/velkin"
sleep 2
[ "$(ended_lines)" -eq 0 ] || fail "the web process ended $(ended_lines) times without the vendor's library"
grep -q '__EGL_VENDOR_LIBRARY_FILENAMES' <<<"$(web_engine_env)" && fail "the web process was given the missing vendor"
stop
ok "without the EGL vendor's library the page is drawn and its process never ends"

# GTK drawing with GL, as the user asked: the engine keeps its own way of drawing.
for gl in always gles; do
  start "$bin" GDK_GL=$gl
  stop
done
ok "with the user's GDK_GL=always or gles the page is drawn"

# Where GTK draws every window with GL, a view painted on the CPU shows nothing: after its web
# process ended (as the GL driver has it do at start now and then), the page is composited
# with GL again and shown.
start "$bin" GDK_GL=always
end_web GDK_GL=always
wait_for 15 ended_once || fail "the program did not see its web process end (GDK_GL=always)"
wait_page "GDK_GL=always, after its web process ended"
grep -q "drawn on the CPU" "$log" && fail "with GDK_GL=always the views were painted on the CPU"
stop
ok "with GDK_GL=always a web process that ended is followed by one compositing with GL, and the page is drawn"

# Where GTK draws with GL, a view whose web process ended as the window first drew often showed
# nothing of the next process's page, although that page drew. Ended at moments spread over
# the first draw, each time the next process's page is drawn and shown.
drawn_after_end() {
  awk "/^web view main: the page's process ended/ { e = NR } /^drawn main / { d = NR } END { exit !(e && d > e) }" "$log"
}
for end_after in 0.1 0.3 0.5 0.7 0.9; do
  launch_and_end_web "GDK_GL=always, ${end_after} s after it started" 2 "$bin" GDK_GL=always VELKIN_REPORT_DRAWN=1
  wait_for 30 drawn_after_end || fail "the page did not draw after its process ended ${end_after} s after it started"
  wait_page "GDK_GL=always, ended ${end_after} s after it started"
  stop
done
unset end_after
ok "with GDK_GL=always a web process that ends as the window first draws is followed by its page, shown"

# A web process that ends while the first page loads, as the GL driver's threads have it do on a
# busy machine: there is nothing to reload yet, and the page is loaded all the same. It is
# ended once it has loaded the program's page library, before its first page is committed.
launch_and_end_web "as the first page loads" 3 "$bin" GDK_GL=always
wait_page "the web process ended as the page loaded"
# The focus bar's view, whose page was not asked for yet, starts no empty process of its own:
# its page loads later into the one the views share.
[ "$(web_processes)" -le 1 ] || fail "after the end the views have $(web_processes) web processes, not one"
stop
ok "a web process that ends as the first page loads is started again with the page in it"

# A web process that drew a page with GL and ended: a view composited with GL stayed blank in
# the next process about half the times its process ended early (its page loaded and drew all
# the same). The views go on painted on the CPU, said in one line.
start "$bin" GDK_GL=gles
end_web GDK_GL=gles
wait_for 15 ended_once || fail "the program did not see its web process end"
wait_page "the web process drew with GL and ended"
[ "$(grep -c "its views are drawn on the CPU from now on" "$log")" -eq 1 ] || fail "no single line about drawing on the CPU"
stop
ok "a web process that drew with GL and ended is followed by one painting on the CPU, and the page is drawn"

# One variable turns every engine setting of the program off.
start "$bin" VELKIN_ENGINE_DEFAULTS=1
[ -z "$(web_engine_env)" ] || fail "with VELKIN_ENGINE_DEFAULTS=1 the web process has $(web_engine_env)"
[ -z "$(web_process_gl "$app" | grep libvelkin-engine-egl)" ] || fail "with VELKIN_ENGINE_DEFAULTS=1 the web process loaded the program's EGL vendor"
stop
ok "VELKIN_ENGINE_DEFAULTS=1 starts the engine with none of the program's settings"

# A web process that ends twice within a minute: the views start again with the engine's
# own defaults, with one line saying so; ending over and over, the page is loaded again at
# most three times a minute.
start "$bin"
engine="$(web_engine_env)"
for name in "${engine_settings[@]}"; do
  grep -qw "$name" <<<"$engine" || fail "the program's engine setting $name is not in the web process ($engine)"
done
# Whether a web process other than $1 runs and has started: one ended before it told the
# program its pid takes the program down with it, so none is ended before it loads the
# program's page library.
next_web() {
  local before=$1 now
  now=$(web_process) || return 1
  [ -n "$now" ] && [ "$now" != "$before" ] && web_started "$now"
}
kill_web() {
  local web
  end_web "the engine's own settings"
  wait_for 15 next_web "$web" || return 1
}
kill_web || fail "the page was not loaded again after its process ended"
grep -q 'engine' "$log" && fail "the engine settings were turned off after one end"
kill_web || fail "the page was not loaded again after its process ended a second time"
[ "$(grep -c "start again with the engine's own settings" "$log")" -eq 1 ] || fail "no single line about the engine's own settings"
wait_page "after the engine's defaults"
[ -z "$(web_engine_env)" ] || fail "the new web process still has $(web_engine_env)"
[ "$(web_processes)" -le 1 ] || fail "after the ends the views have $(web_processes) web processes, not one"
ok "after a second end within a minute the page is drawn with the engine's own settings, said in one line"
next_or_waiting() { grep -q "reloading in [0-9]* s" "$log" || next_web "$1"; }
# Ending on, it waits out the minute: no view is loaded again more than three times in it.
for try in 1 2 3 4; do
  grep -q "reloading in [0-9]* s" "$log" && break
  end_web "a web process that keeps ending"
  wait_for 15 next_or_waiting "$web" || true
done
grep -q "reloading in [0-9]* s" "$log" || fail "a web process that kept ending was loaded again each time"
for label in main focusbar; do
  reloads=$(grep -c "^web view $label: .*reloading$" "$log" || true)
  [ "$reloads" -le 3 ] || fail "$label was loaded again $reloads times within a minute"
done
kill -0 "$app" || fail "the program ended"
stop
ok "a web process that keeps ending is loaded again at most three times a minute"

echo "engine fallback: $passed passed, 0 failed"
