#!/usr/bin/env bash
# Every way out hands the terminal back as it was: the modes (stty -a), the
# cursor shown, the main screen; after each terminating signal, Ctrl-C and
# Ctrl-\ typed at the terminal, suspend and resume, the end of input and a
# fatal error. The exit statuses are those of the shell's conventions.
source "$(dirname "$0")/prelude.sh"

# Runs the probe (with `save`, so it draws on the alternate screen) after
# `stty -a`; leaves it waiting for a key.
start_probe() {
  send "stty -a >before; $PROBE clear save line ready $*"
  wait_for '^ready'
}

# After the probe ended with status $2: modes, cursor and screen as before.
check_restored() {
  local what=$1 status=$2
  wait_for '^rc=' >/dev/null
  wait_idle
  check "$what: exit status" "rc=$status" "$(screen | grep -o '^rc=[0-9]*')"
  check "$what: terminal modes as before" "" "$(cd "$WORK" && diff before after)"
  check "$what: cursor shown, main screen" "1 0" "$(pane '#{cursor_flag} #{alternate_on}')"
}

# The same once the probe has ended, its status asked of the shell apart: an
# interactive shell stops a list at a command that an interrupt ended.
check_ended() {
  wait_idle
  send "echo rc=\$?; stty -a >after"
  check_restored "$@"
}

start_pane
start_probe key
check "while the probe runs: cursor hidden, alternate screen" "0 1" "$(pane '#{cursor_flag} #{alternate_on}')"
check "while the probe runs: raw mode" "1" "$(tty_modes | grep -c -- '-icanon')"
press q
check_ended "normal end" 0

for signal in INT TERM HUP QUIT; do
  start_pane
  start_probe key
  kill -s "$signal" "$(foreground_pid)"
  check_ended "SIG$signal" $((128 + $(kill -l "$signal")))
done

# Typed at the terminal, Ctrl-C and Ctrl-\ are the terminal's signals, not keys.
start_pane
start_probe key
press C-c
check_ended "Ctrl-C" 130
start_pane
start_probe key
press 'C-\'
check_ended "Ctrl-backslash" 131

# Ctrl-Z hands the terminal back while stopped; fg takes it again. (The
# probe runs alone: the shell would go on with the rest of a list at once.)
start_pane
send "stty -a >before; clear"
send "$PROBE clear save line ready key"
wait_for '^ready'
press C-z
wait_for 'Stopped'
send "stty -a >during; echo written"
wait_for '^written'
check "stopped: terminal modes as before" "" "$(cd "$WORK" && diff before during)"
check "stopped: cursor shown, main screen" "1 0" "$(pane '#{cursor_flag} #{alternate_on}')"
send "fg"
wait_for '^ready'
within 5 eval '[[ "$(pane "#{cursor_flag}")" == 0 ]]' || true
check "resumed: the probe's screen again" "0 1 ready" "$(pane '#{cursor_flag} #{alternate_on}') $(row 1)"
press q
wait_for '^key 71'
check_ended "suspend and resume" 0

# The end of redirected input ends the program with its exit status.
start_pane
send "stty -a >before; printf ab | $PROBE status 5 key key key"
check_ended "end of input" 5
check "end of input: the keys before it were read" "key 61|key 62" "$(screen | grep -E '^key [0-9A-Fa-f]+ *$' | paste -sd '|')"

# A fatal error: the report, then a key to return to the shell.
start_pane
send "stty -a >before; $PROBE clear save line ready fail; echo rc=\$?; stty -a >after"
wait_for '^Hit any key to return to system'
check "fatal error report" 1 "$(screen | grep -cE '^Illegal function call in module PROBE    at address [0-9A-F]{4}:[0-9A-F]{4}$')"
# Keys typed in the report's first moments are thrown away: type until one counts.
within 10 eval 'press x; screen | grep -q "^rc="' || true
check_restored "fatal error" 0

end_suite
