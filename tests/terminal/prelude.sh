# Shared by the terminal suites: a private tmux server whose panes are 80 x 25
# terminals, a scratch folder, checks and their count, and waits on what the
# panes show or on files and processes, never fixed sleeps.
# A suite sources this file with the bin directory as its first argument.
set -euo pipefail
export LANG=C.UTF-8

BIN=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SOCKET=kt-$$
WORK=$(mktemp -d)
FAILURES=0
# Command lines typed into a pane read the same wherever the build is, so a
# checked line never depends on where a long path happened to wrap.
ln -s "$BIN/console_probe" "$WORK/probe"
PROBE=./probe

t() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$WORK" 2>/dev/null || { sleep 0.2; rm -rf "$WORK"; }
}
trap cleanup EXIT
# A session that keeps the server up while panes come and go.
t new-session -d -s keeper -x 80 -y 25 \; set -g status off

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# within SECONDS COMMAND...: runs COMMAND until it succeeds; false when
# SECONDS pass first.
within() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.02
  done
}

# --- Checks --------------------------------------------------------------------
fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    fail "$1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
  fi
}

# require PROGRAM: the suite cannot run without it.
require() {
  [ -x "$1" ] && return
  echo "FAIL $1 is not built"
  exit 1
}

end_suite() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# --- A pane with a shell, typed into as a user would ------------------------------
PANE=none
PANES=0

# A fresh pane: a shell with prompt "$ " in $WORK, nothing else on the screen.
start_pane() {
  [ "$PANE" = none ] || t kill-session -t "$PANE"
  PANES=$((PANES + 1))
  PANE=shell$PANES
  t new-session -d -s "$PANE" -x 80 -y 25 -c "$WORK" \
    "env -i PATH=$PATH HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
  wait_for '^\$ ?$'
  send 'clear'
  wait_for '^\$ ?$'
}

# Types a command line and presses Enter.
send() {
  t send-keys -t "$PANE" -l "$1"
  t send-keys -t "$PANE" Enter
}

# Presses keys by tmux's names (Up, Escape, C-c...).
press() { t send-keys -t "$PANE" "$@"; }

screen() { t capture-pane -p -t "$PANE"; }
screen_with_colours() { t capture-pane -p -e -t "$PANE"; }
row() { screen | sed -n "${1}p"; }
pane() { t display -p -t "$PANE" "$1"; }

# Waits until a line of the screen matches the extended regular expression,
# for at most 10 seconds.
wait_for() {
  local pattern=$1
  within 10 eval 'screen | grep -Eq -- "$pattern"' && return
  echo "timed out waiting for: $pattern"
  screen | sed 's/^/  | /'
  return 1
}

# Waits until row N of the screen reads TEXT exactly; false after 10 seconds.
wait_row() {
  local n=$1 text=$2
  within 10 eval '[[ "$(row "$n")" == "$text" ]]'
}

# Waits until the pane's shell has no child left running.
wait_idle() {
  local shell
  shell=$(pane '#{pane_pid}')
  within 10 eval '! ps -o pid= --ppid "$shell" | grep -q .' || { echo "still running"; return 1; }
}

# The pid of the program the pane's shell runs in the foreground.
foreground_pid() { ps -o pid= --ppid "$(pane '#{pane_pid}')" | tr -d ' ' | head -n 1; }

# session_pgrep SESSION ARGS...: pgrep among the processes whose terminal is
# that session's pane (other work on this machine runs the same programs).
session_pgrep() {
  local session=$1
  shift
  pgrep -t "$(t display -p -t "$session" '#{pane_tty}' | sed 's|^/dev/||')" "$@"
}
pane_pgrep() { session_pgrep "$PANE" "$@"; }

# --- Panes that run one program as their own command -------------------------------
# launch NAME COMMAND: a session NAME whose pane runs the shell command line
# COMMAND; its exit status lands in $WORK/NAME.status and the pane stays as
# the command left it.
launch() {
  t new-session -d -s "$1" -x 80 -y 25 -c "$WORK" \
    "env TERM=xterm-256color LANG=C.UTF-8 bash -c $(printf '%q' "$2; echo \$? >$WORK/$1.status; sleep 600")"
}

# wait_exit NAME STATUS [SECONDS]: waits for the command of pane NAME to end
# (10 seconds unless told) and checks its exit status.
wait_exit() {
  local name=$1 file=$WORK/$1.status
  if ! within "${3:-10}" test -s "$file"; then
    fail "$name: still running"
    t capture-pane -p -t "$name"
    return 1
  fi
  [ "$(cat "$file")" = "$2" ] || fail "$name: exit status $(cat "$file"), expected $2"
}

# pane_row NAME N: row N (1-based) of pane NAME, trailing blanks removed.
pane_row() { t capture-pane -p -t "$1" | sed -n "${2}p" | sed 's/ *$//'; }

# wait_pane_row NAME N TEXT: until row N of pane NAME contains TEXT.
wait_pane_row() {
  local name=$1 n=$2 text=$3
  within 10 eval 't capture-pane -p -t "$name" | sed -n "${n}p" | grep -qF -- "$text"' && return
  fail "$1: row $2 never showed '$3'"
  t capture-pane -p -t "$1"
  return 1
}

# quiet FILE: waits until FILE has stopped growing (what a program sends has
# all arrived), for at most 5 seconds.
quiet() {
  local file=$1 size=-1 now
  within 5 eval 'now=$(stat -c %s "$file"); [ "$now" = "$size" ] || { size=$now; sleep 0.05; false; }'
}
