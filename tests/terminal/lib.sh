# Shared by the terminal suites: a private tmux server with one 80 x 25 pane
# running a plain shell, typing into it, and polling what it shows.
# A suite sources this file with the bin directory as its first argument.
set -euo pipefail

BIN=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
SOCKET=kt-$$
PANES=0
WORK=$(mktemp -d)
# Command lines typed into the pane read the same wherever the build is, so a
# checked line never depends on where a long path happened to wrap.
ln -s "$BIN/console_probe" "$WORK/probe"
PROBE=./probe
FAILURES=0

tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$WORK" 2>/dev/null || { sleep 0.2; rm -rf "$WORK"; }
}
trap cleanup EXIT

# A fresh pane, on a server of its own: a shell with prompt "$ " in $WORK,
# nothing else on the screen.
start_pane() {
  tmx kill-server 2>/dev/null || true
  PANES=$((PANES + 1))
  SOCKET=kt-$$-$PANES
  tmx new-session -d -x 80 -y 25 -c "$WORK" \
    "env -i PATH=$PATH HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile" \; \
    set -g status off
  wait_for '^\$ ?$'
  send 'clear'
  wait_for '^\$ ?$'
}

# Types a command line and presses Enter.
send() {
  tmx send-keys -l "$1"
  tmx send-keys Enter
}

# Presses keys by tmux's names (Up, Escape, C-c...).
press() { tmx send-keys "$@"; }

screen() { tmx capture-pane -p; }
screen_with_colours() { tmx capture-pane -p -e; }
row() { screen | sed -n "${1}p"; }
pane() { tmx display -p "$1"; }

# Waits until a line of the screen matches the extended regular expression,
# for at most 10 seconds.
wait_for() {
  local deadline=$((SECONDS + 10))
  until screen | grep -Eq -- "$1"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $1"
      screen | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}

# Waits until row N of the screen reads TEXT exactly; false after 10 seconds.
wait_row() {
  local deadline=$((SECONDS + 10))
  until [[ "$(row "$1")" == "$2" ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

# Waits until the pane's shell has no child left running.
wait_idle() {
  local shell deadline=$((SECONDS + 10))
  shell=$(pane '#{pane_pid}')
  while ps -o pid= --ppid "$shell" | grep -q .; do
    ((SECONDS < deadline)) || { echo "still running"; return 1; }
    sleep 0.05
  done
}

# The pid of the program the pane's shell runs in the foreground.
foreground_pid() {
  local shell
  shell=$(pane '#{pane_pid}')
  ps -o pid= --ppid "$shell" | tr -d ' ' | head -n 1
}

check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    FAILURES=$((FAILURES + 1))
  fi
}

finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
