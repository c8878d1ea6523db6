# shellcheck shell=bash
# What the scripts that drive the real program under a virtual X server share:
# their failure message, the clean-up at exit, a display of their own, the
# start of the program and the wait for its exit after Alt+F4 or a window
# manager's close request. Sourced, not run: the sourcing script sets script_name (the prefix of its messages) and
# exe (the program) first. There is no window manager, so windows are focused
# directly and Alt+F4 reaches the program's own Exit shortcut.

: "${script_name:?the sourcing script names itself first}" "${exe:?the sourcing script names the program first}"

work=
xvfb_pid=
app_pid=
# Helpers that the sourcing script starts in the background; cleared of their
# pids here at exit.
helper_pids=()

# Prints the message, then what the program wrote, and ends the script.
fail() {
  echo "$script_name: $*" >&2
  if [ -n "$work" ] && [ -s "$work/app.log" ]; then
    cat "$work/app.log" >&2
  fi
  exit 1
}

# Fails unless every named tool is on the PATH. The first argument names the
# Debian packages that bring them.
require_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages $packages)"
  done
}

cleanup() {
  local pid
  for pid in "${helper_pids[@]}" "$app_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  done
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

# Makes the work folder, starts a virtual X server of our own and points
# DISPLAY at it.
start_xvfb() {
  work=$(mktemp -d)
  trap cleanup EXIT

  # The server picks a free display number itself and takes it under its lock,
  # then writes the number to file descriptor 3 once it accepts clients. A
  # number chosen here beforehand could be taken by another run in between;
  # our server would then die, and the other run's server would answer.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=''
  for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    # read fails until the line is complete, so a number half written is
    # never taken.
    if read -r number <"$work/display" && [[ $number =~ ^[0-9]+$ ]]; then
      break
    fi
    number=''
    sleep 0.1
  done
  if [ -z "$number" ]; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
  fi
  export DISPLAY=":$number"
  # The server holds its number for as long as it runs, so a server that
  # answers while ours is alive is ours.
  for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if xdotool getmouselocation >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  cat "$work/xvfb.log" >&2
  fail "Xvfb did not start"
}

# Starts the program with the given arguments, its output going to the log
# that fail prints.
start_program() {
  "$exe" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
}

# Sets window to the program's main window: the one visible window titled
# Tallyweave, and a normal top-level window, not a dialog. A message box has
# the same title (the box that reports a missing data folder, for one), and
# while such a box is open at start-up the main window is not shown yet, so
# the first window with the title need not be the main window.
find_main_window() {
  local found count candidate type
  for _ in $(seq 1 300); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window appeared"
    found=$(xdotool search --onlyvisible --name '^Tallyweave$' 2>/dev/null || true)
    if [ -n "$found" ]; then
      for candidate in $found; do
        type=$(xprop -id "$candidate" -notype _NET_WM_WINDOW_TYPE 2>/dev/null || true)
        if [ "$type" != '_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_NORMAL' ]; then
          type=${type#*= }
          fail "a window titled Tallyweave appeared that is not the main window" \
            "(type ${type:-none}): a message box, perhaps about the data folder" \
            "beside the executable"
        fi
      done
      count=$(wc -w <<<"$found")
      [ "$count" -eq 1 ] ||
        fail "$count windows titled Tallyweave are visible instead of the main window alone"
      window=$found
      return 0
    fi
    sleep 0.1
  done
  fail "the window titled Tallyweave did not appear"
}

# Fails unless the program ends, within 10 s of the named way of closing it,
# with exit code 0.
expect_exit_code_zero() {
  local how=$1
  for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "the program still runs 10 s after $how"
  fi
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "the program ended with exit code $status instead of 0 after $how"
  echo "$script_name: $how closed the window; exit code 0"
}

# Closes the main window with Alt+F4, which reaches the program's own Exit
# shortcut, and expects exit code 0.
close_and_expect_exit() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+F4
  expect_exit_code_zero "Alt+F4"
}

# Closes the main window as a window manager's close box does: a
# WM_DELETE_WINDOW message, which only a window that asks for it in
# WM_PROTOCOLS may be sent. The program, not the X server, then closes the
# window; destroying it from outside would test nothing of the program.
close_by_window_manager_and_expect_exit() {
  /usr/bin/python3 - "$window" <<'PYTHON' || fail "the close request could not be sent"
import sys
from Xlib import X, display, protocol

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
if delete not in (window.get_wm_protocols() or []):
    sys.exit("the window does not take WM_DELETE_WINDOW")
message = protocol.event.ClientMessage(
    window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
window.send_event(message, event_mask=X.NoEventMask)
screen.flush()
PYTHON
  expect_exit_code_zero "the close box"
}
