#!/usr/bin/env bash
# Randomised cases against the shared terminal: korvel (with and without /R
# and /C) and tamsel (its command running, or waiting for the hour) in a
# tmux pane with an interactive bash, hit at random moments (before the first
# paint, during it, while waiting, while the command runs) by signals
# (INT, TERM, HUP, QUIT), Ctrl-C, Ctrl-\, Ctrl-Z, SIGSTOP from outside, bg
# and fg, keys, and resizes in between. After every case the terminal must be sane: the modes as
# before, the cursor shown, the main screen, attributes reset, and nothing
# left on the shell's input (the shell runs without line editing, so that
# anything left would spoil the next command line it reads).
#
#   torture.sh BIN_DIR [CASES [SEED]]
source "$(dirname "$0")/prelude.sh"
CASES=${2:-30}
SEED=${3:-$(date +%s)}
RANDOM=$SEED
korvel=$BIN/korvel
tamsel=$BIN/tamsel
require "$korvel"
require "$tamsel"
echo "torture: $CASES cases, seed $SEED"

printf '#!/bin/sh\nsleep 0.3\necho command-done\n' >"$WORK/Work.sh"
chmod +x "$WORK/Work.sh"

# pick VAR CHOICE...: one of the choices into VAR (no subshell: the draws
# must advance this shell's RANDOM).
pick() {
  local -n into=$1
  shift
  into=${*:RANDOM % $# + 1:1}
}
pause_ms() { sleep "$(printf '0.%03d' "$1")"; }
# The program's pid, or nothing once it has ended.
program_pid() { pane_pgrep -n -x "$1" || true; }
shell_pid() { pane '#{pane_pid}'; }
# Whether any child of the shell is stopped; whether it has none.
stopped() { [[ $(ps -o stat= --ppid "$(shell_pid)") == *T* ]]; }
idle() { [ -z "$(ps -o pid= --ppid "$(shell_pid)")" ]; }

start_pane
t respawn-pane -k -t "$PANE" "env -i PATH=$PATH HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' \
  bash --norc --noprofile --noediting -i"
wait_for '^\$ ?$'
send "cd $WORK; stty -a | tail -n +2 >before; echo ready"
wait_for '^ready'

# Keys are typed only while the program reads them: a key that reached the
# shell would spoil its next line as a leak would. So none after an event
# that ends the program, none while it is stopped or in the background, none
# to tamsel.
describe=""
ending=0
suspended=0
backgrounded=0
event() {
  local name=${1%%:*} argument=${1#*:}
  case $name in
    Down | Up) if ((ending || suspended || backgrounded)) || [ "$program" != korvel ]; then return 0; fi ;;
    C-c | 'C-\' | C-z) ((!backgrounded)) || return 0 ;;
    fg) stopped || ((backgrounded)) || return 0 ;;
    bg) stopped || return 0 ;;
  esac
  describe+=" $name"
  case $name in
    INT | TERM | HUP | QUIT) ending=1 && kill -s "$name" "$pid" 2>/dev/null || true ;;
    C-c | 'C-\') ((suspended)) || { ending=1 && press "$name"; } ;;
    C-z) ((suspended)) || { suspended=1 && press C-z; } ;;
    TSTP | STOP) suspended=1 && kill -s "$name" "$pid" 2>/dev/null || true ;;
    Down | Up) press "$name" ;;
    resize) t resize-window -t "$PANE" -x "${argument%x*}" -y "${argument#*x}" ;;
    bg) suspended=0 && backgrounded=1 && send bg ;;
    fg) suspended=0 && backgrounded=0 && send fg ;;
  esac
}

# The whole case is drawn before it runs, so that a seed gives it again.
plan_case() {
  if ((RANDOM % 2)); then
    program=korvel
    local options
    pick options '' /r /c '/c /r' /r
    command="$korvel $((1 + RANDOM % 60)) $((1 + RANDOM % 15)) alpha beta gamma $options"
  else
    program=tamsel
    local target
    pick target 00:00 00:00 23:59
    command="$tamsel $target ./Work.sh"
  fi
  plan=()
  local n name
  for ((n = 1 + RANDOM % 3; n > 0; n--)); do
    pick name INT TERM HUP QUIT C-c 'C-\' C-z TSTP STOP resize resize Down Up fg bg
    [ "$name" = resize ] && name+=":$((40 + RANDOM % 80))x$((10 + RANDOM % 30))"
    plan+=("$((RANDOM % 400)):$name")
  done
}

run_case() {
  local i=$1 step
  describe="case $i:"
  ending=0
  suspended=0
  backgrounded=0
  plan_case
  describe+=" ${command#"$BIN"/}:"
  send "clear; $command"
  within 5 eval '[ -n "$(program_pid "$program")" ]' || true
  pid=$(program_pid "$program")
  for step in "${plan[@]}"; do
    pause_ms "${step%%:*}"
    event "${step#*:}"
  done
  # Bring it to its end: continue it, then let it end, pick, or end its wait.
  local deadline=$(($(now_ms) + 15000)) escaped=0
  while ! idle && (($(now_ms) < deadline)); do
    if stopped || ((backgrounded)); then
      send fg
      suspended=0
      backgrounded=0
      within 3 eval '! stopped' || true
    elif ((!ending && !escaped)) && [ $program = korvel ]; then
      press Escape
      escaped=1
    elif [ $program = tamsel ] && [ "$(ps -o args= -p "$pid" 2>/dev/null | awk '{print $2}')" = 23:59 ]; then
      kill -s TERM "$pid" 2>/dev/null || true
    fi
    sleep 0.1
  done
  t resize-window -t "$PANE" -x 80 -y 25
  if ! idle; then
    fail "$describe never ended"
    ps -o pid,stat,args --ppid "$(shell_pid)"
    pkill -KILL -P "$(shell_pid)" || true
    return
  fi
  # The next command line must come through whole. (What the shell prints
  # may share its row with older text: a menu left without /R, lines the
  # shell wrote while the program was stopped.)
  local mark="MARK-$i."
  send "stty -a 2>&1 | tail -n +2 >after && echo $mark"
  if ! within 5 eval 'screen | grep -q "^MARK-$i\\."'; then
    fail "$describe the next command did not run cleanly"
    screen | sed 's/^/  | /'
    return
  fi
  local sane
  sane="$(pane '#{cursor_flag} #{alternate_on}')|$(cd "$WORK" && diff before after || true)"
  # The shell's line in plain colours: no attribute before its text.
  sane+="|$(t capture-pane -p -e -t "$PANE" | sed -E $'s/^(\e\\[(0|39|49)?m)*//' | grep -o "^MARK-$i\\.")"
  if [ "$sane" = "1 0||$mark" ]; then
    echo "ok  $describe"
  else
    fail "$describe left the terminal like this: $(printf '%q' "$sane")"
    screen | sed 's/^/  | /'
  fi
}

for ((case_number = 1; case_number <= CASES; case_number++)); do
  run_case "$case_number"
done
echo "torture: $CASES cases, seed $SEED, $FAILURES failed"
((FAILURES == 0)) || echo "repeat this run with: make torture CASES=$CASES SEED=$SEED"
end_suite
