#!/usr/bin/env bash
# Keys the programs do not use stay for the command or the shell, as the PC's
# keyboard buffer kept them: keys typed after korvel's pick, keys typed while
# tamsel's command runs and before tamsel starts; a key waiting does not make
# tamsel's minute phase print faster. Long command lines are handed over
# whole: korvel's eighth selection and /r, tamsel's limit of 124 characters
# for the command with the fatal error report, never another command.
source "$(dirname "$0")/prelude.sh"
korvel=$BIN/korvel
tamsel=$BIN/tamsel
require "$korvel"
require "$tamsel"

cd "$WORK"
printf '#!/bin/sh\nsleep 1\necho command-done\n' >Sleep-A-Bit.sh
printf '#!/bin/sh\nIFS= read -r line\necho "command got: $line"\n' >Read-A-Line.sh
printf '#!/bin/sh\necho command ran\n' >Run-Me.sh
chmod +x Sleep-A-Bit.sh Read-A-Line.sh Run-Me.sh

# --- Type-ahead ---------------------------------------------------------------
start_pane
send "clear; $korvel 10 5 a b c; echo rc=\$?"
wait_for '┌'
press Down Enter
t send-keys -t "$PANE" -l "echo typed-ahead"
press Enter
wait_for '^typed-ahead'
# Keys that arrive after korvel has given the terminal back and before the
# shell reads again are echoed by the terminal driver, so the status may follow
# them on one line ("echo typed-aheadrc=2"), as after any program.
check "korvel: keys typed after the pick reach the shell" "rc=2|typed-ahead" \
  "$(screen | grep -oE '(rc=[0-9]+|^typed-ahead)$' | paste -sd '|')"

start_pane
send "clear; $tamsel 00:00 ./Sleep-A-Bit.sh"
within 10 eval 'pane_pgrep -f Sleep-A-Bit >/dev/null' || fail "tamsel's command never started"
t send-keys -t "$PANE" -l "echo after-tamsel"
press Enter
wait_for '^after-tamsel'
# (With keys waiting the terminal is not asked where the cursor is: the
# completion line goes to the bottom, lines that were above may scroll away.)
check "tamsel: keys typed while its command runs reach the shell" "command-done|Tamsel V1.0  Execution Complete.|after-tamsel" \
  "$(t capture-pane -p -S -50 -t "$PANE" | grep -E '^(command-done|Tamsel V1.0|after-tamsel)' | paste -sd '|')"

start_pane
send "clear; sleep 0.5; $tamsel 00:00 ./Read-A-Line.sh"
t send-keys -t "$PANE" -l "typed-before"
press Enter
wait_for '^command got'
check "tamsel: a line typed before it started reaches its command" "command got: typed-before" \
  "$(screen | grep '^command got')"

# With output redirected and a key waiting, the clock is printed once a
# second, as without the key.
start_pane
send "env -u COMSPEC $(shifted_clock 14:20:55) $tamsel 14:21 ./Run-Me.sh >out; echo rc=\$?"
within 5 eval 'grep -q "^14:20:5" out 2>/dev/null' || fail "the minute phase never printed"
press x
wait_for '^rc=0'
lines=$(grep -c '^14:2' out || true)
echo "clock lines printed in the last five seconds of the wait: $lines"
((lines >= 2 && lines <= 10)) || fail "minute phase, a key waiting: $lines clock lines in about 5 seconds"
press C-u

# --- Long command lines -----------------------------------------------------------
# (Ten words at most: two numbers, then eight selections, or seven and /r.)
words=(first-selection second-selection third-selection fourth-selection fifth-selection
  sixth-selection seventh-selection eighth-selection)
start_pane
send "clear; $korvel 4 2 ${words[*]}; echo rc=\$?"
wait_for 'EIGHTH-SELECTION'
check "a long line: all eight selections" 8 "$(screen | grep -cE '│ [A-Z]+-SELECTION +│')"
press Up Enter
wait_for '^rc='
check "a long line: the eighth picked" "rc=8" "$(screen | grep -o '^rc=[0-9]*')"

start_pane
send "clear; seq 101 124; $korvel 4 2 ${words[*]:0:7} /r; echo rc=\$?"
wait_for 'SEVENTH-SELECTION'
check "a long line: /r at its end taken (the alternate screen)" 1 "$(pane '#{alternate_on}')"
press Up Enter
wait_for '^rc='
check "a long line: the seventh picked, the screen put back" "rc=7|103|124" \
  "$(row 1)|$(row 3)|$(row 24 | sed 's/ *$//')"

# A command of more than 124 characters: the fatal error report, and no
# command run, not even one named by the first 126 bytes of the line.
long=$WORK/$(printf 'n%.0s' $(seq $((130 - ${#WORK} - 1))))
cut=${long:0:120}  # what the first 126 bytes of the line, "00:00 " first, named
printf '#!/bin/sh\ntouch %q\n' "$WORK/cut-ran" >"$long"
cp "$long" "$cut"
chmod +x "$long" "$cut"
start_pane
send "clear; $tamsel 00:00 $long; echo rc=\$?"
wait_for '^Hit any key to return to system'
check "130 characters: the report" 1 \
  "$(screen | grep -cE '^Illegal function call in module TAMSEL   at address [0-9A-F]{4}:[0-9A-F]{4}$')"
within 10 eval 'press x; screen | grep -q "^rc="' || true
check "130 characters: status 0, nothing ran" "rc=0|no" \
  "$(screen | grep -o '^rc=[0-9]*')|$([ -e "$WORK/cut-ran" ] && echo ran || echo no)"

end_suite
