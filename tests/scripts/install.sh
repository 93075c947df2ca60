#!/usr/bin/env bash
# The Debian package: made with cpack from a build folder (build-release when it has
# been configured, else the debug build script/test has just made), checked by lintian,
# its contents, menu entry, metainfo, icons and copyright file checked. As root it is
# then installed with dpkg, found on PATH and by the desktop's lookups, started from its
# menu entry on a virtual display (where start at login must name the installed
# program), removed (after which a session no longer starts it at login) and purged;
# purged also when a check fails. The program's output and a screenshot go to
# test-output/install/.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/../.."

app_id=com.velkin.desktop
entry_name=$app_id.desktop
out="$(pwd)/test-output/install"

passed=0
fail() {
  echo "install: FAIL: $*" >&2
  echo "install: $passed passed, 1 failed"
  exit 1
}
ok() {
  echo "ok - $*"
  passed=$((passed + 1))
}
source tests/scripts/lib/wait.bash
# The value of key in an entry's main group.
entry_value() {
  awk -F= -v key="$2" '/^\[/ { main = ($0 == "[Desktop Entry]") } main && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}
# The entry passes the validator of the system it is packaged for with nothing said.
validate_entry() {
  local said rc=0
  said=$(desktop-file-validate "$1" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] && [ -z "$said" ] || fail "desktop-file-validate $1 (exit $rc): $said"
}

# ---- on the virtual display, with the package installed: start it from its menu entry ----
if [ "${VELKIN_INSTALL_INNER:-}" = 1 ]; then
  trap 'fail "unexpected failure at line $LINENO"' ERR
  tmp="$VELKIN_INSTALL_TMP"
  export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" NO_AT_BRIDGE=1
  pid=
  trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT
  # The stored wish to start at login; start-up writes the entry to match it.
  printf 'call settings_set {"key":"app.launch_at_login","value":true}\n' |
    build/velkin-call --data-dir "$XDG_DATA_HOME/$app_id" >"$out/velkin-call.log" 2>&1 ||
    fail "could not store the setting: $(cat "$out/velkin-call.log")"

  # gtk-launch finds the entry by its id, the way a menu does, and runs its Exec. The id
  # itself ends in ".desktop", so it is given whole.
  gtk-launch "$entry_name" >"$out/velkin.log" 2>&1 || fail "gtk-launch $entry_name: $(cat "$out/velkin.log")"
  find_main() { xdotool search --onlyvisible --name '^Velkin$' 2>/dev/null | head -n1 | grep .; }
  wait_for 30 find_main || fail "no window \"Velkin\" was mapped after gtk-launch"
  main=$(find_main)
  pid=$(xdotool getwindowpid "$main")
  exe=$(readlink "/proc/$pid/exe")
  [ "$exe" = /usr/bin/velkin ] || fail "the menu entry started $exe"
  ok "the menu entry starts /usr/bin/velkin, which maps \"Velkin\""

  wm_class=$(xprop -id "$main" WM_CLASS)
  wm_want=$(entry_value "/usr/share/applications/$entry_name" StartupWMClass)
  grep -q "\"$wm_want\"\$" <<<"$wm_class" || fail "StartupWMClass=$wm_want, but the window has $wm_class"
  ok "the window's class is the entry's StartupWMClass ($wm_want)"
  # The entry is named after the application id the program holds on the bus.
  owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$app_id")
  [ "$owner" = "(true,)" ] || fail "no one owns $app_id on the session bus: $owner"
  ok "the program holds $app_id, its entry's id, on the bus"
  # The page is in the program: it draws text (many colours) with no build tree to read from.
  drawn() {
    import -window "$main" "$out/launched.png" 2>/dev/null || return 1
    [ "$(identify -format '%k' "$out/launched.png")" -gt 40 ]
  }
  wait_for 30 drawn || fail "the installed program's page drew nothing (see $out/launched.png)"
  ok "the installed program draws its page ($out/launched.png)"
  gl=$(web_process_gl "$pid")
  [ "$gl" = "/usr/lib/velkin/libvelkin-engine-egl.so" ] || fail "the installed web process loaded, for GL: ${gl:-nothing}"
  ok "the installed program's web process loads its EGL vendor, no GL driver"
  web=$(ps --ppid "$pid" -o pid=,comm= | awk '$2 == "WebKitWebProces" { print $1; exit }')
  grep -q " /usr/lib/velkin/page-events/libvelkin-page-events.so$" /proc/"$web"/maps ||
    fail "the installed web process did not load the library for the pages' events"
  ok "the installed program's web process loads the library for the pages' events"

  autostart="$XDG_CONFIG_HOME/autostart/velkin.desktop"
  wait_for 20 test -f "$autostart" || fail "start at login wrote no $autostart"
  exec_line=$(entry_value "$autostart" Exec)
  [ "$exec_line" = '"/usr/bin/velkin"' ] || fail "start at login wrote Exec=$exec_line"
  try_exec=$(entry_value "$autostart" TryExec)
  [ "$try_exec" = /usr/bin/velkin ] || fail "start at login wrote TryExec=$try_exec"
  ok "start at login names the installed program (Exec=$exec_line, TryExec=$try_exec)"

  kill "$pid"
  wait_for 20 bash -c "! kill -0 $pid" || fail "velkin did not end"
  pid=
  exit 0
fi

tmp="$(mktemp -d)"
installed=
cleanup() {
  if [ -n "$installed" ]; then
    dpkg --purge velkin >"$out/dpkg-purge.log" 2>&1 || echo "install: dpkg --purge velkin failed: $(cat "$out/dpkg-purge.log")" >&2
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
trap 'fail "unexpected failure at line $LINENO"' ERR
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

# ---- the package ----
tree=${VELKIN_PACKAGE_TREE:-}
if [ -z "$tree" ]; then
  tree=build
  [ -f build-release/CPackConfig.cmake ] && tree=build-release
fi
[ -f "$tree/CPackConfig.cmake" ] || fail "$tree/CPackConfig.cmake is missing (script/build configures it)"
# cpack packs what the folder holds: bring it up to date first.
cmake --build "$tree" >"$out/build.log" 2>&1 || fail "building $tree: $(tail -n 20 "$out/build.log")"
(cd "$tree" && cpack -G DEB -B "$tmp/pkg") >"$out/cpack.log" 2>&1 || fail "cpack in $tree: $(tail -n 20 "$out/cpack.log")"
debs=("$tmp"/pkg/velkin_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "velkin_${version}_amd64.deb" ] || fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = velkin ] && [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] ||
  fail "package fields: $(dpkg-deb -f "$deb" Package Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0 libayatana-appindicator3-1; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends has no $lib: $depends"
done
ok "cpack in $tree made $(basename "$deb"), depending on what the program links"

# lintian as a Debian developer runs it: no error and no warning; information and pedantic
# tags only those listed here, each with its reason.
allowed=(
  # The program carries its page as Brotli-compressed bytes, in which any short run of
  # letters can stand (one build "TeH", the next another), and the compiler stores some
  # messages in pieces ("complet" of "completed"): lintian reads both as misspelt words.
  "spelling-error-in-binary"
  # Built with the package's flags, the library for the pages' events calls no function whose
  # checked variant the compiler would need (its one read is into a buffer of a known size).
  "hardening-no-fortify-functions [usr/lib/velkin/page-events/libvelkin-page-events.so]"
)
if [ "$tree" != build-release ]; then
  # A development build, unoptimised and without the package's flags; script/package builds
  # the package from build-release with Debian's hardening flags, where these do not occur.
  allowed+=(hardening-no-bindnow hardening-no-fortify-functions)
fi
lintian --display-info --pedantic --fail-on none "$deb" >"$out/lintian.log" 2>"$out/lintian.err" ||
  fail "lintian: $(cat "$out/lintian.err")"
unexpected=
while IFS= read -r line; do
  [ -n "$line" ] || continue
  tag=${line#[EWIPXO]: velkin: }
  ok_tag=
  if [[ $line == [IP]:* ]]; then
    for a in "${allowed[@]}"; do
      [ "$tag" = "$a" ] || [[ $tag == "$a "* ]] && ok_tag=1
    done
  fi
  [ -n "$ok_tag" ] || unexpected+="$line"$'\n'
done <"$out/lintian.log"
[ -z "$unexpected" ] || fail "lintian --pedantic says:"$'\n'"$unexpected"
ok "lintian --pedantic finds no error, no warning and no tag but the ${#allowed[@]} allowed here"

sizes=(16 22 24 32 48 64 128 256)
want=(./usr/bin/velkin ./usr/lib/velkin/libvelkin-early.so ./usr/lib/velkin/libvelkin-engine-egl.so
  ./usr/lib/velkin/velkin-engine-egl.json ./usr/lib/velkin/page-events/libvelkin-page-events.so
  "./usr/share/applications/$entry_name" "./usr/share/metainfo/$app_id.metainfo.xml")
for s in "${sizes[@]}"; do want+=("./usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"); done
want+=("./usr/share/icons/hicolor/scalable/apps/$app_id.svg" ./usr/share/doc/velkin/copyright
  ./usr/share/doc/velkin/changelog.gz ./usr/share/man/man1/velkin.1.gz)
got=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$got" = "$(printf '%s\n' "${want[@]}" | sort)" ] || fail "the package holds: $got"
dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ && $2 != "root/root" { bad = 1 } END { exit bad }' ||
  fail "files not owned by root: $(dpkg-deb --contents "$deb")"
[ "$(dpkg-deb --contents "$deb" | awk '$6 == "./usr/bin/velkin" { print $1 }')" = -rwxr-xr-x ] ||
  fail "the program is not 0755"
ok "the package holds the program, its three libraries, the entry, the metainfo, ${#sizes[@]} icons and the drawing, its manual page, changelog and copyright, nothing else"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(^|/)(pre|post)(inst|rm)$')" ] ||
  fail "the package has maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
ok "the package has no maintainer scripts"

dpkg-deb -x "$deb" "$tmp/root"
entry="$tmp/root/usr/share/applications/$entry_name"
validate_entry "$entry"
for kv in Type=Application Name=Velkin Exec=velkin "Icon=$app_id" Terminal=false StartupNotify=true \
  X-GNOME-SingleWindow=true; do
  [ "$(entry_value "$entry" "${kv%%=*}")" = "${kv#*=}" ] || fail "the entry has no $kv: $(cat "$entry")"
done
for key in Comment Categories Keywords StartupWMClass; do
  [ -n "$(entry_value "$entry" "$key")" ] || fail "the entry has no $key"
done
ok "the menu entry validates and has its keys"
appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/$app_id.metainfo.xml" >"$out/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$out/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$entry_name</launchable>" "$tmp/root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo does not launch $entry_name"
ok "the metainfo validates and names the entry"
# Every npm package of the page's production tree, which the page bundles, is in the
# copyright file under its own path, with its licence and its locked version.
said=$(python3 - "$tmp/root/usr/share/doc/velkin/copyright" ui/package-lock.json <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
licence_of = {}
for paragraph in text.split("\n\n"):
    fields, key = {}, None
    for line in paragraph.splitlines():
        if line.startswith((" ", "\t")) and key:
            fields[key] += "\n" + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    for pattern in fields.get("Files", "").split():
        licence_of[pattern] = fields["License"].split("\n")[0]
debian_name = {"MIT": "Expat"}
lock = json.load(open(sys.argv[2], encoding="utf-8"))
for path, meta in lock["packages"].items():
    if not path or meta.get("dev") or meta.get("devOptional"):
        continue
    name = path.split("node_modules/")[-1]
    want = debian_name.get(meta["license"], meta["license"])
    got = licence_of.get("ui/" + path + "/*")
    if got != want:
        print(f"{name} ({meta['license']}): {got or 'not listed'}")
    elif f"{name} {meta['version']}" not in " ".join(text.split()):
        print(f"{name}: not at version {meta['version']}")
PY
) || fail "reading the copyright file: $said"
[ -z "$said" ] || fail "the copyright file and the page's production packages differ: $said"
ok "the copyright file lists each of the page's production packages with its licence"
svg="$tmp/root/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
[ "$(file -b --mime-type "$svg")" = image/svg+xml ] || fail "$svg is $(file -b "$svg")"
for s in "${sizes[@]}"; do
  icon="$tmp/root/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"
  got=$(identify -format '%m %wx%h %A' "$icon")
  [ "$got" = "PNG ${s}x${s} True" ] || fail "$icon is $got"
  # Drawn at its own size from the drawing, not scaled from a smaller picture.
  rsvg-convert --width="$s" --height="$s" --format=png --output "$tmp/drawn.png" "$svg"
  differ=$(compare -metric AE "$icon" "$tmp/drawn.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "$icon is not the drawing at ${s}x${s} ($differ pixels differ)"
done
ok "the icons are the drawing rendered at each size, PNGs with transparency"

# ---- installed on this machine ----
if [ "$(id -u)" -ne 0 ]; then
  echo "install: skipped installing the package (needs root)"
  echo "install: $passed passed, 0 failed"
  exit 0
fi
# One install at a time on a shared machine, and never over a Velkin someone installed.
lock=/run/lock/velkin-install-test.lock
[ -d /run/lock ] || lock=/tmp/velkin-install-test.lock
exec 9>"$lock"
flock -w 900 9 || fail "another install test holds $lock"
if dpkg-query -W -f='${Status}' velkin 2>/dev/null | grep -q installed || [ -e /usr/bin/velkin ]; then
  echo "install: skipped installing the package: velkin is already installed here"
  echo "install: $passed passed, 0 failed"
  exit 0
fi
# dpkg waits for no one: retry while another package tool holds its lock.
end=$((SECONDS + 300))
installed=1
until dpkg -i "$deb" >"$out/dpkg-install.log" 2>&1; do
  grep -q 'lock' "$out/dpkg-install.log" && [ $SECONDS -lt $end ] || fail "dpkg -i: $(cat "$out/dpkg-install.log")"
  sleep 2
done
[ "$(dpkg-query -W -f='${Status} ${Version}' velkin)" = "install ok installed $version" ] ||
  fail "dpkg says $(dpkg-query -W -f='${Status} ${Version}' velkin)"
ok "dpkg -i installs velkin $version"

[ "$(command -v velkin)" = /usr/bin/velkin ] || fail "velkin on PATH is $(command -v velkin || echo nothing)"
ok "velkin is found on PATH"

# The desktop's lookups: the entry by its id along XDG_DATA_DIRS, the icon in the theme.
found=
icon=
IFS=: read -ra dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}"; do
  [ -z "$found" ] && [ -f "$d/applications/$entry_name" ] && found="$d/applications/$entry_name"
  [ -z "$icon" ] && [ -f "$d/icons/hicolor/48x48/apps/$app_id.png" ] && icon="$d/icons/hicolor/48x48/apps/$app_id.png"
done
[ "$found" = "/usr/share/applications/$entry_name" ] || fail "the entry found along XDG_DATA_DIRS is '$found'"
[ "$icon" = "/usr/share/icons/hicolor/48x48/apps/$app_id.png" ] || fail "the icon found is '$icon'"
validate_entry "$found"
ok "the installed entry and icon are found along XDG_DATA_DIRS, and the entry validates"

[ -x build/velkin-call ] || fail "build/velkin-call is missing (script/build builds it)"
VELKIN_INSTALL_INNER=1 VELKIN_INSTALL_TMP="$tmp" timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- bash "$self" >"$tmp/inner.log" 2>&1 || {
  cat "$tmp/inner.log" >&2
  fail "starting the installed program"
}
grep '^ok - ' "$tmp/inner.log"
passed=$((passed + $(grep -c '^ok - ' "$tmp/inner.log")))

# Start at login as a session reads it: openbox's autostart, which skips an entry only by
# its TryExec.
openbox_autostart=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/openbox-xdg-autostart
login_starts() {
  mkdir -p "$tmp/no-system-config"
  XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/no-system-config" "$openbox_autostart" --list OPENBOX \
    2>"$out/autostart.err" | grep -F '] Velkin' || fail "$openbox_autostart --list: $(cat "$out/autostart.err")"
}
[ "$(login_starts)" = "[*] Velkin" ] || fail "the session would not start the installed program: $(login_starts)"

dpkg --remove velkin >"$out/dpkg-remove.log" 2>&1 || fail "dpkg --remove velkin: $(cat "$out/dpkg-remove.log")"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' velkin 2>/dev/null || true)
[ -z "$status" ] || [[ $status == un* ]] || fail "after dpkg --remove, velkin is in state '$status'"
ok "dpkg --remove removes it whole, with nothing left in state rc"
[ "$(login_starts)" = "[ ] Velkin" ] || fail "the session would still start the removed program: $(login_starts)"
ok "once removed, the session skips its start at login"

dpkg --purge velkin >"$out/dpkg-purge.log" 2>&1 || fail "dpkg --purge velkin: $(cat "$out/dpkg-purge.log")"
installed=
! dpkg-query -W -f='${Status}' velkin 2>/dev/null | grep -q installed || fail "velkin is still installed"
for f in "${want[@]}"; do
  [ ! -e "${f#.}" ] || fail "${f#.} is still there after dpkg --purge"
done
ok "dpkg --purge leaves nothing of it"
echo "install: $passed passed, 0 failed"
