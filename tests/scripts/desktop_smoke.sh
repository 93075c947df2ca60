#!/usr/bin/env bash
# Smoke test of the real program: starts build/velkin on a virtual display with a
# window manager and a session bus, checks its windows, looks at what the page drew,
# starts it a second time, and quits through the tray menu on the bus.
# Screenshots and the program's output go to test-output/desktop-smoke/.
set -euo pipefail
cd "$(dirname "$0")/../.."

bin="$(pwd)/${VELKIN_BIN:-build/velkin}"
script="desktop smoke" out="$(pwd)/test-output/desktop-smoke"
source tests/scripts/lib/program_script.bash
rm -f "$out"/*.png
umask 022
export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The tray icon's folder as a killed run leaves it.
mkdir "$XDG_RUNTIME_DIR/velkin-tray-Crash1"
: >"$XDG_RUNTIME_DIR/velkin-tray-Crash1/velkin-tray.png"
touch -d '1 hour ago' "$XDG_RUNTIME_DIR/velkin-tray-Crash1"

[ -x "$bin" ] || fail "$bin is missing (script/build builds it)"

: >"$out/openbox.log"
start_openbox "$out/openbox.log" || fail "openbox did not start: $(cat "$out/openbox.log")"
pids+=($wm)

"$bin" >"$log" 2>&1 &
app=$!
pids+=($app)

main=$(wait_window 30 --onlyvisible --name '^Velkin$') || fail "no window \"Velkin\" was mapped"
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
viewable "$main" || fail "\"Velkin\" is not viewable"
maximised() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT &&
  xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
wait_for 10 maximised || fail "\"Velkin\" is not maximised: $(xprop -id "$main" _NET_WM_STATE)"
ok "\"Velkin\" is mapped and maximised"

bar=$(wait_window 10 --name '^Velkin Focus$') || fail "no window \"Velkin Focus\""
xwininfo -id "$bar" | grep -q 'Map State: IsUnMapped' || fail "\"Velkin Focus\" is mapped"
ok "\"Velkin Focus\" exists and is not mapped"

drawn() { page_drawn "$main" "$out/main.png"; }
wait_for 30 drawn || fail "the page drew nothing (see $out/main.png)"
sleep 1
import -window "$main" "$out/main.png"
import -window root "$out/screen.png"
ok "the page is drawn ($(identify -format '%k' "$out/main.png") colours; $out/main.png)"

# Both windows' pages share one web process.
web=$(ps --ppid "$app" -o comm= | grep -c '^WebKitWebProces' || true)
[ "$web" -eq 1 ] || fail "the two pages run in $web web processes"
ok "both pages share one web process"
# The data folder and its files are the user's only, under the usual umask.
data="$XDG_DATA_HOME/com.velkin.desktop"
modes=$(stat -c '%a %n' "$XDG_DATA_HOME" "$data" "$data/velkin.db" "$data/velkin.db-wal" "$data/velkin.db-shm" \
  "$data/velkin.lock" 2>&1) || fail "the data files are missing: $modes"
[ "$(cut -d' ' -f1 <<<"$modes" | tr '\n' ' ')" = "700 700 600 600 600 600 " ] || fail "data modes: $modes"
ok "the data folder is 0700 and its files 0600"
# The tray's icon is in a private folder of the runtime folder; a killed run's is gone.
icons=$(cd "$XDG_RUNTIME_DIR" && ls -d velkin-tray-* 2>/dev/null | tr '\n' ' ')
[ -d "$XDG_RUNTIME_DIR/velkin-tray-Crash1" ] && fail "the killed run's icon folder is still there: $icons"
set -- $icons
[ $# -eq 1 ] && [ -f "$XDG_RUNTIME_DIR/$1/velkin-tray.png" ] || fail "tray icon folders: $icons"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/$1")" = 700 ] || fail "the icon folder is open to others"
icon_dir="$XDG_RUNTIME_DIR/$1"
ok "the tray icon is in $icon_dir; a killed run's folder is removed"
# It paints without GL: the program's own EGL vendor stands in for a GL driver.
gl=$(web_process_gl "$app")
[ "$gl" = "$(realpath "$(dirname "$bin")")/engine/libvelkin-engine-egl.so" ] ||
  fail "the web process loaded, for GL: ${gl:-nothing}"
ok "the web process loads no GL driver, only the program's EGL vendor"
# The program itself runs on the system allocator too: the engine's own reserves tens of GB
# of address space when it starts (the program without it: a few GB).
vm_gb=$(awk '/^VmSize:/ { print int($2 / 1048576) }' /proc/"$app"/status)
[ "$vm_gb" -lt 32 ] || fail "velkin reserves $vm_gb GB: the engine's own allocator started"
ok "the program runs on the system allocator (${vm_gb} GB of address space)"

# A second start brings the running one's main window back and ends with 0.
xdotool windowminimize "$main"
wait_for 10 bash -c "! xwininfo -id $main | grep -q IsViewable" || fail "could not minimise \"Velkin\""
rc=0
timeout 30 "$bin" >"$out/second.log" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with $rc"
kill -0 "$app" 2>/dev/null || fail "the first instance ended"
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$main")"; }
wait_for 10 viewable "$main" || fail "the second start did not restore \"Velkin\""
wait_for 10 active || fail "\"Velkin\" is not the active window: $(xprop -root _NET_ACTIVE_WINDOW)"
ok "a second start exits 0 and restores and focuses \"Velkin\""

# Without a session bus there is no single-instance guard: the data folder's lock turns a
# second program away, as it does the harness on the same folder.
rc=0
DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" timeout 30 "$bin" >"$out/no-bus.log" 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "a second program without a bus ended with 0"
grep -q '^Failed to setup app: error encountered during setup hook: data folder in use: ' "$out/no-bus.log" ||
  fail "no data-folder diagnostic: $(cat "$out/no-bus.log")"
rc=0
echo 'call settings_get {}' | timeout 30 "$(pwd)/build/velkin-call" --data-dir "$XDG_DATA_HOME/com.velkin.desktop" \
  >"$out/harness.log" 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "velkin-call on the running program's folder ended with 0"
grep -q 'data folder in use: ' "$out/harness.log" || fail "no data-folder diagnostic: $(cat "$out/harness.log")"
kill -0 "$app" 2>/dev/null || fail "the first instance ended"
ok "a second program on the same data folder ends with $rc and says why"

# Quit through the tray's menu, as a panel would click it over D-Bus.
menu=/org/ayatana/NotificationItem/velkin/Menu
layout() { gdbus call --session --dest com.velkin.desktop --object-path $menu \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'; }
wait_for 10 layout || fail "the tray menu is not on the bus"
items=$(layout)
for label in "No active session" "Pause" "Stop" "Open Velkin" "Quit"; do
  grep -q "'label': <'$label'>" <<<"$items" || fail "the tray menu has no \"$label\": $items"
done
quit_id=$(grep -o "([0-9]*, {'label': <'Quit'>" <<<"$items" | grep -o '[0-9]*' | head -n1)
[ -n "$quit_id" ] || fail "no enabled \"Quit\" item: $items"
ok "the tray menu has its five items"
gdbus call --session --dest com.velkin.desktop --object-path $menu \
  --method com.canonical.dbusmenu.Event -- "$quit_id" clicked '<int32 0>' 0 >/dev/null
wait_for 20 bash -c "! kill -0 $app" || true
rc=0
wait "$app" || rc=$?
[ "$rc" -eq 0 ] || fail "Quit ended the program with $rc"
ok "Quit ends the program with 0"
[ ! -e "$icon_dir" ] || fail "the tray icon folder stays after Quit"

db="$XDG_DATA_HOME/com.velkin.desktop/velkin.db"
[ "$(sqlite3 "$db" 'PRAGMA integrity_check;')" = ok ] || fail "the database is damaged"
[ "$(sqlite3 "$db" 'PRAGMA user_version;')" = 9 ] || fail "the database is not at version 9"
ok "the database is intact"

# The desktop ends programs with signals at logout: each runs the exit path and ends with 0.
for sig in TERM INT HUP; do
  "$bin" >"$out/signal-$sig.log" 2>&1 &
  app=$!
  pids+=($app)
  wait_window 30 --onlyvisible --name '^Velkin$' >/dev/null || fail "no window \"Velkin\" before SIG$sig"
  layout_ready() { gdbus call --session --dest com.velkin.desktop --object-path $menu \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'; }
  wait_for 10 layout_ready || fail "the program did not finish starting before SIG$sig"
  kill -"$sig" "$app"
  rc=0
  wait "$app" || rc=$?
  [ "$rc" -eq 0 ] || fail "SIG$sig ended the program with $rc: $(cat "$out/signal-$sig.log")"
done
[ "$(sqlite3 "$db" 'PRAGMA integrity_check;')" = ok ] || fail "the database is damaged after the signals"
ok "SIGTERM, SIGINT and SIGHUP end the program through its exit path with 0"

# A start-up that cannot make its data folder ends with the setup failure, not a window.
rc=0
XDG_DATA_HOME="$db" timeout 30 "$bin" >"$out/failed-setup.log" 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "a failed setup ended with 0"
grep -q '^Failed to setup app: error encountered during setup hook: ' "$out/failed-setup.log" ||
  fail "no setup failure line: $(cat "$out/failed-setup.log")"
ok "a failed setup ends the program with $rc and says why"

# The page's colours follow the Appearance setting and the desktop's preference: a fresh
# program per case, its setting stored before it starts, the desktop's preference from a
# settings portal on the bus or GTK's own settings.ini. The sidebar shows "--surface-2".
light=fbfbfc dark=0d0d10
/usr/bin/python3 tests/scripts/lib/settings_portal.py >"$out/portal.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '^ready' "$out/portal.log" || fail "the settings portal did not start: $(cat "$out/portal.log")"
portal_scheme() { gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
  --method org.velkin.TestPortal.SetColorScheme "$1" >/dev/null; }
sidebar_colour() {
  import -window "$1" "$out/theme.png" 2>/dev/null || return 1
  convert "$out/theme.png" -format '%[hex:p{5,500}]' info: | tr 'A-F' 'a-f' | cut -c1-6
}
shows() { [ "$(sidebar_colour "$1")" = "$2" ]; }
# Starts a program on fresh folders with ui.theme $1 (settings.ini lines in $ini); sets `app` and `main`.
start_themed() {
  local theme=$1 home="$tmp/theme-$RANDOM"
  mkdir -p "$home/data/com.velkin.desktop" "$home/config/gtk-3.0"
  printf '[Settings]\n%s\n' "${ini:-}" >"$home/config/gtk-3.0/settings.ini"
  echo "call settings_set {\"key\":\"ui.theme\",\"value\":\"$theme\"}" |
    "$(pwd)/build/velkin-call" --data-dir "$home/data/com.velkin.desktop" | grep -q '^ok' || fail "could not store ui.theme $theme"
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" "$bin" >"$log" 2>&1 &
  app=$!
  pids+=($app)
  main=$(wait_window 30 --onlyvisible --name '^Velkin$') || fail "no window \"Velkin\" with ui.theme $theme"
  wait_for 30 drawn || fail "the page drew nothing with ui.theme $theme"
}
stop_themed() {
  kill -TERM "$app"
  wait "$app" || fail "the program ended with $? after SIGTERM"
}
# The colour the page settles on: the same in two looks a second apart (the portal answers late).
settles_on() {
  wait_for 15 shows "$main" "$1" || return 1
  sleep 1
  shows "$main" "$1"
}
# ui.theme, the portal's colour-scheme, settings.ini, the colour
cases=(
  "light|1|gtk-application-prefer-dark-theme=true|$light"
  "light|0|gtk-theme-name=Adwaita-dark|$light"
  "dark|2||$dark"
  "system|0||$light"
  "system|2||$light"
  "system|1||$dark"
  "system|0|gtk-application-prefer-dark-theme=true|$dark"
  "system|0|gtk-theme-name=Adwaita-dark|$dark"
)
for c in "${cases[@]}"; do
  IFS='|' read -r theme scheme ini colour <<<"$c"
  portal_scheme "$scheme"
  start_themed "$theme"
  settles_on "$colour" || fail "ui.theme $theme, portal $scheme, settings.ini \"$ini\": the page shows #$(sidebar_colour "$main"), not #$colour (see $out/theme.png)"
  stop_themed
done
ok "the page's colours follow ui.theme and the desktop's preference (${#cases[@]} cases)"

# While it runs: the desktop's preference flips the page live, and so does Settings.
ini=
portal_scheme 0
start_themed system
settles_on "$light" || fail "System with no preference is not light"
portal_scheme 1
wait_for 10 shows "$main" "$dark" || fail "the desktop turning dark did not reach the page (#$(sidebar_colour "$main"))"
portal_scheme 2
wait_for 10 shows "$main" "$light" || fail "the desktop turning light did not reach the page (#$(sidebar_colour "$main"))"
# Settings in the sidebar, then its Appearance buttons (the maximised window's layout on an
# empty database); a click that lands before the view shows is made again.
xdotool mousemove --window "$main" 75 320 click 1
choose() {
  local x=$1 colour=$2 try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --window "$main" "$x" 150 click 1
    wait_for 2 shows "$main" "$colour" && return 0
  done
  return 1
}
choose 879 "$dark" || fail "choosing Dark in Settings did not reach the page (#$(sidebar_colour "$main"))"
choose 822 "$light" || fail "choosing Light in Settings did not reach the page (#$(sidebar_colour "$main"))"
portal_scheme 1
settles_on "$light" || fail "with Light chosen, the desktop turning dark changed the page"
choose 755 "$dark" || fail "choosing System with a dark desktop did not make the page dark"
stop_themed
ok "the page's colours change while it runs, with the desktop's preference and in Settings"

echo "desktop smoke: $passed passed, 0 failed"
