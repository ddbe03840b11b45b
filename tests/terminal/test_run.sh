#!/usr/bin/env bash
# Running a command through the interpreter from a real terminal: the child
# gets the terminal in its normal modes, its output stays, the program's
# output goes on where the child left the cursor, the command keeps the
# user's spelling, COMSPEC names the interpreter, Ctrl-C goes to the child
# first and ends the program after it when it ended the child.
source "$(dirname "$0")/prelude.sh"

cat >"$WORK/Child.sh" <<'SCRIPT'
#!/bin/sh
stty -a >child_modes
echo "child ran"
SCRIPT
chmod +x "$WORK/Child.sh"

start_pane
send "stty -a >before; clear; $PROBE line before run ./Child.sh line after run 'printf abc' line def key; echo rc=\$?"
wait_for '^abcdef'
check "the child's output between the program's, then on where it stopped" "before|child ran|after|abcdef" \
  "$(screen | sed -n 1,4p | paste -sd '|')"
check "the child had the terminal's normal modes" "" "$(cd "$WORK" && diff before child_modes)"
check "the program has the terminal again" "0 1" "$(pane '#{cursor_flag}') $(stty -a -F "$(pane '#{pane_tty}')" | grep -c -- '-icanon')"
press q
wait_for '^rc=0'

start_pane
send "COMSPEC=/bin/bash $PROBE run 'echo bash \$BASH_VERSION'; echo rc=\$?"
wait_for '^rc='
check "COMSPEC names the interpreter" "1" "$(screen | grep -cE '^bash [0-9]+\.')"

# Ctrl-C while the command runs ends the command, then the program by the
# same signal, so that the calling script stops too.
start_pane
send "clear; bash -c '$PROBE run \"echo started; sleep 30\" line after key; echo next'"
wait_for '^started'
press C-c
wait_idle
# The interactive shell stops a list at an interrupted command: ask apart.
send 'echo rc=$?'
wait_for '^rc='
# (The terminal echoes the Ctrl-C as ^C.)
check "Ctrl-C during the command ends it, the program and the calling script" "started|rc=130" \
  "$(screen | sed 's/^^C//' | grep -E '^(started|after|next|rc=)' | paste -sd '|')"

# A command that handles the interrupt itself and ends normally: the program goes on.
start_pane
send "clear; $PROBE run 'trap \"echo handled\" INT; echo started; sleep 30; true' line after key; echo rc=\$?"
wait_for '^started'
press C-c
wait_for 'after$'
press q
wait_for '^rc=0'
check "a command that handles Ctrl-C: the program goes on" "started|handled|after|key 71|rc=0" \
  "$(screen | sed 's/^^C//' | grep -E '^(started|handled|after|key|rc=)' | paste -sd '|')"

# COMSPEC is used whole, however long: a path of about 300 characters (a
# link to sh) runs; one longer than the system takes (PATH_MAX) is refused
# with the report, never run cut.
long=$WORK/$(printf 'd%.0s' {1..140})/$(printf 'e%.0s' {1..140})
mkdir -p "$long"
ln -s /bin/sh "$long/sh"
echo "$long/sh" >"$WORK/long_comspec"
printf '/%.0s' {1..5000} >"$WORK/too_long_comspec"
start_pane
send "COMSPEC=\$(cat long_comspec) $PROBE run 'echo ran through \${#0} characters'; echo rc=\$?"
wait_for '^rc='
check "a COMSPEC of $((${#long} + 3)) characters, used whole" "ran through $((${#long} + 3)) characters" \
  "$(screen | grep '^ran through')"
send "clear; COMSPEC=\$(cat too_long_comspec) $PROBE run ls </dev/null; echo rc=\$?"
wait_for '^rc='
check "a COMSPEC longer than PATH_MAX: the report" 1 "$(screen | grep -c '^Illegal function call in module PROBE')"

# An interpreter that cannot be started is a fatal error.
start_pane
send "COMSPEC=/nonexistent/sh $PROBE run ls; echo rc=\$?"
wait_for '^Hit any key'
check "no interpreter: the report" 1 "$(screen | grep -c '^Illegal function call in module PROBE')"
# Keys typed in the report's first moments are thrown away: type until one counts.
within 10 eval 'press x; screen | grep -q "^rc="' || true
wait_for '^rc=0'

end_suite
