#!/usr/bin/env bash
# The real program's exit against what could hold it: another program's file whose read
# never ends (the editor's window state made a FIFO) and a dialog that asks (the export's
# "replace this file?"). Each time SIGTERM ends the program within seconds, with 0 and its
# database intact. The debug build (build/velkin) loads a page of this test from a server on
# the development page's port (VELKIN_DEV_SERVER=1); that page calls the commands through
# the page bridge, as the program's own page does, and reports each answer to the server,
# whose log this script reads. Screenshots and logs go to test-output/desktop-exit/.
set -euo pipefail
cd "$(dirname "$0")/../.."

bin="$(pwd)/${VELKIN_BIN:-build/velkin}"
# A program that does not end on SIGTERM is what this script looks for: it is killed.
script="desktop exit" out="$(pwd)/test-output/desktop-exit" end_signal=KILL logs='velkin-*.log'
source tests/scripts/lib/program_script.bash
rm -f "$out"/*.png "$out"/*.log
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
mkdir -p "$HOME" "$tmp/page" "$tmp/bin"
db="$XDG_DATA_HOME/com.velkin.desktop/velkin.db"

[ -x "$bin" ] || fail "$bin is missing (script/build debug builds it)"
! ss -ltn 'sport = :1420' | grep -q 1420 || fail "port 1420 (the development page's) is in use"

start_openbox "$out/openbox.log" || fail "openbox did not start"
pids+=($wm)

# The test's page for the run $1, which runs the script $2; its reports carry the run's
# name. The focus bar's page (?window=focusbar) does nothing.
page() {
  cat >"$tmp/page/index.html" <<EOF
<!doctype html><meta charset="utf-8"><title>exit test</title>
<script>
const call = (name, args = {}) =>
  window.webkit.messageHandlers.velkin.postMessage(JSON.stringify({ invoke: name, args })).then((t) => JSON.parse(t));
const report = (what) => fetch("/report/$1-" + encodeURIComponent(what)).catch(() => {});
if (!location.search.includes("focusbar")) {
  report("loaded");
  $2
}
</script>
EOF
}
page none ""
(cd "$tmp/page" && exec python3 -u -m http.server 1420) >"$out/server.log" 2>&1 &
pids+=($!)
wait_for 10 curl -sf http://localhost:1420/index.html || fail "the page server did not start"

reported() { grep -q "GET /report/$1 " "$out/server.log"; }
# The program's windows on show that the window manager manages (main, and the dialogs it
# opens; not a popup such as an entry's completions).
shown() {
  local managed w
  managed=$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | xargs -n1 printf '%d\n' 2>/dev/null || true)
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true); do
    grep -qx "$w" <<<"$managed" && echo "$w"
  done
  return 0
}
shown_count() { [ "$(shown | wc -l)" -ge "$1" ]; }
# Started in the home folder, where the save dialog opens.
start() {
  (cd "$HOME" && VELKIN_DEV_SERVER=1 exec "$bin") >"$out/velkin-$1.log" 2>&1 &
  app=$!
  pids+=($app)
  wait_for 30 reported "$1-loaded" || fail "$1: the test's page did not load"
}
# SIGTERM, then at most $1 seconds for the program to end; checks its status and database.
terminate() {
  local name=$1 secs=$2 rc=0 t0=$SECONDS
  kill -TERM "$app"
  wait_for "$secs" bash -c "! kill -0 $app" || {
    import -window root "$out/$name-hung.png" || true
    fail "$name: the program was still running ${secs} s after SIGTERM (see $out/$name-hung.png)"
  }
  wait "$app" || rc=$?
  [ "$rc" -eq 0 ] || fail "$name: SIGTERM ended the program with $rc"
  [ "$(sqlite3 "$db" 'PRAGMA integrity_check;')" = ok ] || fail "$name: the database is damaged"
  ok "$name: SIGTERM ends the program in $((SECONDS - t0)) s with 0, its database intact"
}

# ---- the editor's window state a FIFO: a plain read of it waits for a writer for good ----
mkdir -p "$XDG_CONFIG_HOME/Code/User/globalStorage"
mkfifo "$XDG_CONFIG_HOME/Code/User/globalStorage/storage.json"
# A window of a program named as the editor's, with its kind of title: the listing reads the
# editor's state for it.
cp "$(command -v xmessage)" "$tmp/bin/code"
"$tmp/bin/code" -title "proj - Visual Studio Code" "an editor" &
pids+=($!)
find_editor() { xdotool search --onlyvisible --name '^proj - Visual Studio Code$' >/dev/null 2>&1; }
wait_for 10 find_editor || fail "the editor's stand-in window did not show"
# More listings than the blocking pool has threads, then a command that needs the pool too.
page fifo '
  const lists = [];
  for (let i = 0; i < 9; i++) lists.push(call("open_windows_list"));
  Promise.all(lists).then((all) => {
    const windows = all[0].ok ? all[0].value : [];
    report("listed-" + all.filter((r) => r.ok).length + "-" + windows.map((w) => w.app_id).join(","));
    return call("installed_apps");
  }).then((r) => report("apps-" + r.ok));'
start fifo
if ! wait_for 20 reported fifo-apps-true; then
  kill -TERM "$app"
  ended="SIGTERM then ended the program"
  wait_for 10 bash -c "! kill -0 $app" || ended="nor did SIGTERM end the program within 10 s"
  fail "fifo: the window list did not answer ($(grep -o 'report/[^ ]*' "$out/server.log" | tr '\n' ' ')), $ended"
fi
grep -q 'GET /report/fifo-listed-9-[^ ]*code' "$out/server.log" || fail "fifo: the listing missed the editor's window"
ok "fifo: nine window listings with the editor's state a FIFO answer, and the pool still serves"
terminate fifo 10
rm "$XDG_CONFIG_HOME/Code/User/globalStorage/storage.json"

# ---- SIGTERM while the export's save dialog asks "replace this file?" ----
echo keep >"$HOME/velkin-export.json"
page dialog 'call("data_export").then((r) => report("exported-" + JSON.stringify(r.value)));'
start dialog
wait_for 20 shown_count 2 || fail "dialog: the save dialog did not show"
chooser=$(shown | while read -r w; do [ "$(xdotool getwindowname "$w")" != Velkin ] && echo "$w"; done | head -n1)
[ -n "$chooser" ] || fail "dialog: no window besides \"Velkin\""
# The dialog offers velkin-export.json in the home folder, where it exists: Save, as a user
# presses it (GTK takes no sent events).
xdotool windowactivate --sync "$chooser" 2>/dev/null || true
xdotool key Return
wait_for 10 shown_count 3 || {
  import -window root "$out/dialog-no-question.png"
  fail "dialog: no \"replace this file?\" question (see $out/dialog-no-question.png)"
}
import -window root "$out/dialog-question.png"
ok "dialog: the save dialog asks whether to replace velkin-export.json ($out/dialog-question.png)"
terminate dialog 10
[ "$(cat "$HOME/velkin-export.json")" = keep ] || fail "dialog: the file was replaced"
ok "dialog: the question was answered as cancelled: the file is untouched"

echo "desktop exit: $passed passed, 0 failed"
