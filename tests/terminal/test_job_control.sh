#!/usr/bin/env bash
# Both programs through every way a shell and its user share the terminal
# with them, one case a row of the table below (tmux, 80 x 25, interactive
# bash): started with & then fg; Ctrl-Z, bg, fg; SIGSTOP from outside, then
# fg; disowned, then the window closed; nohup; standard output a pipe that
# nobody reads, then SIGTERM or Ctrl-C; every other signal whose default
# action ends a program; two copies in one pipeline; tamsel's lines through
# tee; tamsel's command without /proc. Each case checks the terminal's modes
# against those before it, what the screen shows, and the exit status. The
# same cases on a bare pseudo-terminal whose window closes, with the exact
# status of a disowned job: job_control.py.
source "$(dirname "$0")/prelude.sh"
require "$BIN/korvel"
require "$BIN/tamsel"
cd "$WORK"
# Short command lines, read the same wherever the build is.
ln -s "$BIN/korvel" korvel
ln -s "$BIN/tamsel" tamsel
printf '#!/bin/sh\necho ran >ran\necho "command ran"\n' >Mark.sh
printf '#!/bin/sh\nsleep 30\n' >Sleep.sh
chmod +x Mark.sh Sleep.sh

# --- The programs --------------------------------------------------------------------
# korvel: a menu with /R below four numbered lines; Down and Enter pick 2.
# tamsel: on a clock that reads 10:58:SS when it starts, waiting for 10:59,
# then ./Mark.sh and the completion line.
# program_command PROGRAM [SECOND]: the command line into COMMAND (tamsel's clock
# into TZ_SPEC).
COMMAND=""
TZ_SPEC=""
program_command() {
  case $1 in
    korvel) COMMAND="./korvel 10 12 apple banana cherry /tfruit /r" ;;
    tamsel)
      TZ_SPEC=$(shifted_clock "10:58:${2:-54}")
      COMMAND="env -u COMSPEC $TZ_SPEC ./tamsel 10:59 ./Mark.sh" ;;
  esac
}
pid_of() { pane_pgrep -n -x "$1"; }
# Rows that show tamsel's clock (alone, or over the standby line).
clock_rows() { screen | grep -cE '^10:5[89]:[0-9]{2}( |$)' || true; }
# Waits until tamsel's clock reads later than HH:MM:SS.
clock_past() {
  local past=$1
  within 15 eval '[[ "$(env "$TZ_SPEC" date +%T)" > "$past" ]]' || fail "tamsel's clock never passed $past"
}
# The terminal's modes into FILE, by a command of the shell in the pane (at
# its prompt the shell's line editor has modes of its own).
modes_now() {
  local mark="modes-$RANDOM"
  send "stty -a >$1; echo $mark"
  wait_for "^$mark"
}

# The program in front has its screen: korvel's menu, raw; tamsel's clock
# alone on row 1, over the standby line, every other line cleared.
in_front() {  # PROGRAM WHAT
  case $1 in
    korvel) within 10 eval 'screen | grep -q "┌\[FRUIT\]" && in_raw_mode' ;;
    tamsel) within 10 eval '[ "$(clock_rows)" = 1 ] && row 1 | grep -qE "^10:5[89]:[0-9]{2}  Standby" && in_raw_mode' ;;
  esac || fail "$1, $2: its screen is not drawn in front"
}
# Brings the program in front to its end and checks what the screen shows
# then, before the shell writes over it: korvel picks the second line and
# puts the screen back (/R); tamsel waits for the time, runs its command and
# prints the completion line.
finish() {  # PROGRAM WHAT
  case $1 in
    korvel)
      press Down Enter
      wait_idle
      check "korvel, $2: the screen put back" "2|3|4|0" "$(row 2)|$(row 3)|$(row 4)|$(screen | grep -c '┌')" ;;
    tamsel)
      wait_for '^Tamsel V1.0  Execution Complete\.'
      wait_idle
      check "tamsel, $2: the command's line, then the completion line" \
        "command ran|Tamsel V1.0  Execution Complete." "$(screen | grep -E '^(command ran|Tamsel V1)' | paste -sd '|')" ;;
  esac
}

# --- The cases ------------------------------------------------------------------------
# Each leaves the program ended and its status in ./rc; `modes_checked=no`
# when the terminal is gone.

case_background_fg() {
  local p=$1
  program_command "$p" 50
  send "$COMMAND & echo \$! >pid"
  within 10 test -s pid
  modes_now during
  check "$p &: the modes untouched in the background" "" "$(diff before during)"
  if [ "$p" = tamsel ]; then
    wait_for 'Standby\.\.\.$'
    clock_past 10:58:53
    check "tamsel &: its banner once, no clock lines" "1|0" \
      "$(screen | grep -c 'Tamsel v1.0   Delayed')|$(clock_rows)"
  fi
  send "fg"
  in_front "$p" "& then fg"
  if [ "$p" = korvel ]; then
    check "korvel /R &, then fg: drawn on the alternate screen" 1 "$(pane '#{alternate_on}')"
  fi
  finish "$p" "& then fg"
  send "echo \$? >rc"
}

case_stop_bg_fg() {
  local p=$1
  program_command "$p" 48
  send "$COMMAND"
  in_front "$p" "at the start"
  press C-z
  wait_for 'Stopped'
  modes_now stopped
  check "$p, Ctrl-Z: the modes, the main screen and the cursor the shell's" "|0 1" \
    "$(diff before stopped)|$(pane '#{alternate_on} #{cursor_flag}')"
  send "bg"
  within 5 eval '[[ $(state_of "$(pid_of "$p")") == [SR]* ]]' || fail "$p, bg: not running"
  modes_now running
  check "$p, bg: the modes untouched" "" "$(diff before running)"
  if [ "$p" = tamsel ]; then
    local clocks
    clocks=$(clock_rows)
    clock_past 10:58:54
    check "tamsel, bg: no clock lines in the background" "$clocks" "$(clock_rows)"
  fi
  send "fg"
  in_front "$p" "Ctrl-Z, bg, fg"
  finish "$p" "Ctrl-Z, bg, fg"
  send "echo \$? >rc"
}

case_sigstop_fg() {
  local p=$1
  program_command "$p" 52
  send "$COMMAND"
  in_front "$p" "at the start"
  kill -STOP "$(pid_of "$p")"
  wait_for 'Stopped'
  send "fg"
  in_front "$p" "SIGSTOP, then fg"
  finish "$p" "SIGSTOP, then fg"
  send "echo \$? >rc"
}

# The window closes under a disowned job: it gets no SIGHUP and must not die
# of one. tamsel runs its command at the time; korvel meets the end of its input.
case_disown_hangup() {
  local p=$1
  program_command "$p" 54
  send "sh -c '$COMMAND; echo \$? >rc' >log 2>&1 & disown"
  within 10 eval 'pid_of "$p" >/dev/null' || fail "$p, disowned: never started"
  if [ "$p" = tamsel ]; then
    within 10 grep -q Standby log || fail "tamsel, disowned: no standby line"
  fi
  t kill-session -t "$PANE"
  PANE=none
  modes_checked=no
  if [ "$p" = tamsel ]; then
    within 15 test -e ran || fail "tamsel, disowned, its window closed: the command never ran"
  fi
  within 15 test -s rc || fail "$p, disowned, its window closed: still running"
}

# nohup in front: standard input an unreadable file, standard output a file.
# tamsel draws nothing and leaves the terminal as it is; korvel's input ends.
case_nohup() {
  local p=$1
  program_command "$p" 55
  send "nohup $COMMAND; echo \$? >rc"
  if [ "$p" = tamsel ]; then
    within 10 eval 'grep -q Standby nohup.out 2>/dev/null' || fail "tamsel, nohup: no standby line"
    tty_modes >during  # from outside: tamsel is in front
    check "tamsel, nohup: the modes untouched, nothing on the screen" "|0" \
      "$(diff before during)|$(screen | grep -c 'Standby')"
    within 15 eval 'grep -q "Execution Complete" nohup.out' || fail "tamsel, nohup: no completion line"
  fi
  within 15 test -s rc
}

# Standard output a pipe that is full and never read: a signal still ends
# the program at once, with the terminal as it was. korvel prints its usage
# screen there, tamsel its banner.
blocked_pipe() {  # PROGRAM HOW
  local p=$1 how=$2
  program_command "$p" 40
  if [ "$p" = korvel ]; then COMMAND=./korvel; fi  # its usage screen
  # (The group lives through Ctrl-C, to write the program's status.)
  send "{ trap : INT; head -c 65536 /dev/zero; $COMMAND; echo \$? >rc; } | sleep 600"
  within 10 eval '[[ "$(cat /proc/$(pid_of "$p")/wchan 2>/dev/null)" == *pipe_write ]]' ||
    fail "$p: never blocked writing to the pipe"
  if [ "$how" = TERM ]; then kill -TERM "$(pid_of "$p")"; else press C-c; fi
  within 5 test -s rc || fail "$p, blocked, SIG$how: still running"
  pane_pgrep -x sleep | xargs -r kill || true  # (Ctrl-C ended it already)
  wait_idle
  check "$p, blocked, SIG$how: nothing drawn" "1|2|3|4" "$(screen | sed -n 1,4p | paste -sd '|')"
}
case_blocked_pipe_term() { blocked_pipe "$1" TERM; }
case_blocked_pipe_ctrl_c() { blocked_pipe "$1" INT; }

# A signal whose default action ends a program: the terminal handed back
# (modes, main screen, cursor shown, korvel's screen put back), then the
# program dies of it.
signal_case() {  # SIGNAL PROGRAM
  local signal=$1 p=$2
  program_command "$p" 50
  send "$COMMAND; echo \$? >rc"
  in_front "$p" "before SIG$signal"
  kill -s "$signal" "$(pid_of "$p")"
  within 5 test -s rc || fail "$p, SIG$signal: still running"
  check "$p, SIG$signal: the main screen, the cursor shown" "0 1" "$(pane '#{alternate_on} #{cursor_flag}')"
  if [ "$p" = korvel ]; then
    check "korvel, SIG$signal: the screen put back" "2|3|4|0" "$(row 2)|$(row 3)|$(row 4)|$(screen | grep -c '┌')"
  fi
}

# korvel | korvel: two copies share the terminal; each time the modes end
# as they were before either started. The first picks; the second's input
# ends with it.
case_pipeline_twice() {
  local round
  for round in 1 2 3 4 5; do
    rm -f rc
    send "clear; ./korvel 10 12 apple banana | ./korvel 40 12 cherry date; echo \$? >rc"
    within 10 eval 'screen | grep -q APPLE && screen | grep -q CHERRY' || fail "korvel | korvel, round $round: menus missing"
    within 5 in_raw_mode
    press Enter
    within 5 test -s rc || fail "korvel | korvel, round $round: still running"
    wait_idle
    modes_now after
    check "korvel | korvel, round $round: the modes as before" "" "$(diff before after)"
  done
}

# tamsel | tee: nothing is drawn on the terminal, so its output modes and
# cursor stay the user's: tee's lines each begin at column 1, below the lines
# before; keys are read one at a time.
case_pipe_to_tee() {
  program_command tamsel 54
  send "$COMMAND | tee log; echo \$? >rc"
  wait_for '^          Standby\.\.\.$'
  local modes
  modes=$(tty_modes)
  check "tamsel | tee: output processing on, keys one at a time" "opost|-icanon" \
    "$(grep -ow -- '-\?opost' <<<"$modes")|$(grep -ow -- '-\?icanon' <<<"$modes")"
  wait_for '^Tamsel V1.0  Execution Complete\.'
  within 5 test -s rc
  check "tamsel | tee: the lines before kept, tee's lines at column 1 in order" \
    "1|2|3|4|Tamsel v1.0   Delayed Execution Program|Runs a command at a given time of day.|command ran|Tamsel V1.0  Execution Complete." \
    "$(screen | grep -xE '[1-4]|Tamsel.*|Runs a.*|command ran' | paste -sd '|')"
}

# Without /proc (macOS, the BSDs), SIGTERM still reaches what tamsel's command
# started: the command runs in a process group of its own.
case_no_proc_term() {
  send "unshare -rm sh -c 'mount -t tmpfs none /proc && exec env -u COMSPEC ./tamsel 00:00 ./Sleep.sh'; echo \$? >rc"
  within 10 eval 'pane_pgrep -f "^sleep 30" >/dev/null' || fail "no /proc: the command never started"
  kill -TERM "$(pid_of tamsel)"
  within 5 eval '! pane_pgrep -f "^sleep 30" >/dev/null' || fail "no /proc: the command's sleep still runs"
  within 5 test -s rc
}

# --- The table ------------------------------------------------------------------------
# case, korvel's status, tamsel's status ("-": not for that program).
table=(
  "background_fg 2 0"
  "stop_bg_fg 2 0"
  "sigstop_fg 2 0"
  "disown_hangup 0 0"
  "nohup 0 0"
  "blocked_pipe_term 143 143"
  "blocked_pipe_ctrl_c 130 130"
  "pipeline_twice 0 -"
  "pipe_to_tee - 0"
  "no_proc_term - 143"
)
signals=(USR1 USR2 ALRM VTALRM PROF XCPU XFSZ SYS TRAP)
# Where they exist; bash knows SIGPOLL by its Linux name IO.
for extra in IO PWR STKFLT; do
  if kill -l "$extra" >/dev/null 2>&1; then signals+=("$extra"); fi
done
for signal in "${signals[@]}"; do
  status=$((128 + $(kill -l "$signal")))
  table+=("signal_$signal $status $status")
  eval "case_signal_$signal() { signal_case $signal \"\$1\"; }"
done

if ! unshare -rm true 2>/dev/null; then
  echo "SKIP no_proc_term: this machine does not let unshare make a mount namespace"
  table=("${table[@]/no_proc_term - 143/}")
fi

run_case() {  # NAME PROGRAM STATUS
  local name=$1 p=$2 status=$3
  start_pane
  rm -f rc pid ran log nohup.out
  send "stty -a >before; clear; seq 1 4"
  wait_for '^4$'
  wait_idle
  modes_checked=yes
  "case_$name" "$p"
  # The shell writes the status when it gets to the line the case typed.
  within 10 test -s rc || true
  check "$name, $p: exit status" "$status" "$(cat rc 2>/dev/null)"
  [ "$modes_checked" = yes ] || return 0
  wait_idle
  modes_now after
  check "$name, $p: the modes as before" "" "$(diff before after)"
}

for row in "${table[@]}"; do
  [ -n "$row" ] || continue
  read -r name korvel_status tamsel_status <<<"$row"
  [ "$korvel_status" = - ] || run_case "$name" korvel "$korvel_status"
  [ "$tamsel_status" = - ] || run_case "$name" tamsel "$tamsel_status"
done

WORK=$WORK python3 "$ROOT/tests/terminal/job_control.py" "$BIN" || FAILURES=$((FAILURES + 1))
end_suite
