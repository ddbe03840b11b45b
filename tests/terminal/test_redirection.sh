#!/usr/bin/env bash
# Redirected standard input and output, with and without a terminal: printing
# goes to standard output as UTF-8 with LF line ends, keys come from standard
# input, and with no terminal at all nothing is shown and everything works.
source "$(dirname "$0")/prelude.sh"

cd "$WORK"

# No terminal at all: a session of its own, no controlling terminal.
no_tty() { setsid -w "$PROBE" "$@" </dev/null >out 2>err; echo "rc=$?"; }

check "no tty: status" "rc=0" "$(no_tty line hello print ab line cd line 'café ╔' cursor)"
check "no tty: printed lines as UTF-8 with LF" $'hello\nabcd\ncafé ╔\ncursor 1,1\n.' "$(cat out; echo .)"
check "no tty: nothing on standard error" "" "$(cat err)"

check "no tty: a fatal error does not wait for a key" "rc=0" "$(no_tty line before fail line never)"
check "no tty: the report on standard output" \
  "1" "$(grep -cE '^Illegal function call in module PROBE    at address [0-9A-F]{4}:[0-9A-F]{4}$' out)"
check "no tty: nothing after the report" "before|" "$(grep -v 'Illegal' out | paste -sd '|')"

check "no tty: a command runs" "rc=0" "$(no_tty line before run 'echo child' line after)"
check "no tty: its output between the program's" "before|child|after" "$(paste -sd '|' out)"

printf 'q\x1b[A' | setsid -w "$PROBE" key key key key >out 2>err || true
check "no tty: keys are the bytes of standard input, until its end" "key 71|key 1B|key 5B|key 41" "$(paste -sd '|' out)"

# A terminal that does not answer the cursor-position question (script's
# pseudo-terminal, its output going to a file): the cursor starts at row 1,
# column 1. (script's input stays open and silent: at the end of its input
# script would send an end-of-file character, a key typed ahead.)
mkfifo silent
sleep 30 >silent &
script -qec "$PROBE print abc cursor" /dev/null <silent >out 2>&1
kill $! 2>/dev/null || true
check "no answer from the terminal: the cursor starts at the top left" 1 "$(grep -c 'abccursor 1,4' out)"

# A terminal, standard output redirected: keys still come from the terminal.
start_pane
send "stty -a >before; $PROBE line ready key >out; echo rc=\$?; stty -a >after"
within 10 grep -q ready out 2>/dev/null || true
press q
wait_for '^rc=0'
check "stdout redirected: printed to the file, keys from the terminal" "ready|key 71" "$(paste -sd '|' out)"
check "stdout redirected: terminal modes as before" "" "$(diff before after)"

# Standard output a terminal that is not the controlling one (no raw mode,
# no replies to read): the screen still shows.
send "clear; setsid -w $PROBE line 'no control' </dev/null; echo rc=\$?"
wait_for '^rc='
check "output on a terminal without control of it" "no control|rc=0" "$(screen | grep -E '^(no control|rc=)' | paste -sd '|')"

# A terminal, standard input redirected: the screen shows, keys come from the input.
send "clear; printf 'z' | $PROBE line shown key key; echo rc=\$?"
wait_for '^rc=0'
check "stdin redirected: printed on the screen, keys from the input" "shown|key 7A|rc=0" \
  "$(screen | grep -E '^(shown|key|rc=)' | paste -sd '|')"

end_suite
