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

# Starts openbox and waits until it manages the display: the root window names its check
# window (the property alone is no proof: xprop succeeds while it is unset). A start that
# ended without managing the display, as one that could not open it on a loaded machine,
# is made again. Sets `wm` to openbox's pid; output goes to $1 (default /dev/null).
start_openbox() {
  local log=${1:-/dev/null} try end
  for try in 1 2 3 4 5; do
    openbox >>"$log" 2>&1 &
    wm=$!
    end=$((SECONDS + 20))
    while kill -0 "$wm" 2>/dev/null && [ $SECONDS -lt $end ]; do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
      sleep 0.2
    done
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  done
  return 1
}

# The GL libraries the web process of program $1 has loaded, one path a line: the program's
# own EGL vendor, and any GL driver or its compiler.
web_process_gl() {
  local web
  web=$(ps --ppid "$1" -o pid=,comm= | awk '$2 == "WebKitWebProces" { print $1; exit }')
  [ -n "$web" ] || return 1
  awk '{ print $6 }' /proc/"$web"/maps | grep -E 'libvelkin-engine-egl|_dri\.so|libEGL_mesa|libLLVM' | sort -u || true
}

# xdotool's search fails now and then while other windows come and go: retry it.
find_window() {
  local id
  id=$(xdotool search "$@" 2>/dev/null | head -n1) || true
  [ -n "$id" ] && echo "$id"
}
# Polls find_window for at most $1 seconds; prints the window.
wait_window() {
  local secs=$1
  shift
  local end=$((SECONDS + secs)) id
  until id=$(find_window "$@"); do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
  echo "$id"
}

# Whether window $1 shows a drawn page, its picture saved as $2: text makes many colours
# (anti-aliased glyphs), a blank or failed page is one or two flat colours.
page_drawn() {
  import -window "$1" "$2" 2>/dev/null || return 1
  [ "$(identify -format '%k' "$2")" -gt 40 ]
}
