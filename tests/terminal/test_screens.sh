#!/usr/bin/env bash
# What the terminal shows, on terminals that cannot be read (tmux panes
# without the program knowing them, GNU screen): the menu over the user's
# screen without /R; with /R the alternate screen, where it takes effect,
# else blanks where the menu was, never the menu; every resize repaints all
# the program shows, also where lines rewrap (GNU screen); printed lines read
# in order below the prompt on any size and with the prompt on the last row;
# a clear clears the whole terminal.
source "$(dirname "$0")/prelude.sh"
require "$BIN/korvel"
require "$BIN/tamsel"
# Typed as short names in the panes' folder, so that where a command line
# wraps, and so which rows the programs' lines land on, never depends on
# where the build is.
ln -s "$BIN/korvel" "$BIN/tamsel" "$WORK"
korvel=./korvel
tamsel=./tamsel

# The rows FIRST..LAST of the pane, trailing blanks removed, joined by '|'.
rows() { screen | sed -n "$1,$2p" | sed 's/ *$//' | paste -sd '|'; }
# The text of row N from column FROM (1-based), COUNT characters.
cells() {
  local line
  line=$(row "$1")
  echo "${line:$2-1:$3}"
}
menu_rows() { rows 5 9; }
# resize WIDTH HEIGHT: the pane takes the size (tmux tells the program inside).
resize() {
  local size="$1x$2"
  t resize-window -t "$PANE" -x "$1" -y "$2"
  within 5 eval '[ "$(pane "#{window_width}x#{window_height}")" = "$size" ]'
}

# --- Without /R the menu is drawn over what the user sees --------------------
start_pane
send "clear; seq 101 112"
wait_for '^112$'
send "$korvel 10 5 apple banana /tfruit; echo rc=\$?"
wait_for '┌\[FRUIT\]'
check "no /R: the main screen" "0" "$(pane '#{alternate_on}')"
check "no /R: the menu over the user's lines" \
  "105     ┌[FRUIT]──┐|106   ░░│ APPLE   │|107   ░░│ BANANA  │|108   ░░└─────────┘|109   ░░░░░░░░░░░" "$(menu_rows)"
press Down Enter
wait_for '^rc=2'
check "no /R: the menu stays at the end" "105     ┌[FRUIT]──┐" "$(row 5 | sed 's/ *$//')"

# With /R: the alternate screen, and at the end the screen as it was.
start_pane
send "clear; seq 101 112"
wait_for '^112$'
before=$(rows 3 12)
send "$korvel 10 5 apple banana /r; echo rc=\$?"
wait_for '┌'
check "/R: the alternate screen" "1" "$(pane '#{alternate_on}')"
press Enter
wait_for '^rc=1'
# (The program leaves the cursor on row 1: the status and the prompt come there.)
check "/R: the screen as it was" "$before" "$(rows 3 12)"

# --- /R where the alternate screen does not take effect: blanks, never the menu
start_pane
t set-option -w -t "$PANE" alternate-screen off
send "clear; seq 101 112"
wait_for '^112$'
send "$korvel 10 5 apple banana /r; echo rc=\$?"
wait_for '┌'
check "alternate screen off: drawn on the main screen" "0|105     ┌─────────┐" "$(pane '#{alternate_on}')|$(row 5 | sed 's/ *$//')"
press Enter
wait_for '^rc=1'
check "alternate screen off: blanks where the menu was, the user's text around it" "105|106|107|108|109" "$(menu_rows)"

# GNU screen, whose entry names an alternate screen that it ignores by default.
# Its settings are the defaults but one: it ends with its pane instead of
# going on detached.
echo 'autodetach off' >"$WORK/screenrc"
screen_pane() {
  start_pane
  t respawn-pane -k -t "$PANE" "env -i PATH=$PATH HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' \
    SHELL=/bin/bash screen -q -c $WORK/screenrc bash --norc --noprofile"
  within 10 eval 'screen | grep -q "^\$"' || fail "GNU screen did not start"
  send "cd $WORK; clear"
  wait_for '^\$ ?$'
}
screen_pane
send "seq 101 112; $korvel 10 5 apple banana /r; echo rc=\$?"
wait_for '┌'
press Enter
wait_for '^rc=1'
check "GNU screen, /R: blanks where the menu was, never the menu" "104|105|106|107|108" "$(menu_rows)"

# GNU screen with its alternate screen on: a screen that cannot be read, put
# back through the alternate screen, /C's clear included.
screen_pane
send "screen -X altscreen on; clear; seq 101 112"
wait_for '^112$'
before=$(rows 3 12)
send "$korvel 10 5 apple banana /c /r; echo rc=\$?"
wait_for '┌'
check "GNU screen, altscreen on, /C /R: the menu on a cleared screen" "||" "$(rows 2 4)"
press Enter
wait_for '^rc=1'
# (The status and the next prompt come on rows 1 and 2, where the program
# leaves the cursor.)
check "GNU screen, altscreen on, /C /R: the screen as it was" "$before" "$(rows 3 12)"

# --- Resizes repaint all the program shows, where lines rewrap too ------------
screen_pane
send "seq 101 112; $korvel 10 5 apple banana cherry; echo rc=\$?"
wait_for '┌'
resize 60 20
within 5 eval 'screen | grep -q "│ CHERRY  │"' || fail "GNU screen at 60 x 20: the menu is not shown"
resize 80 25
# (GNU screen brings back the rows it had scrolled away, with the copy of the
# menu they hold; the program paints its own in its place.)
within 5 eval '[ "$(cells 5 9 11)" = "┌─────────┐" ]' || fail "GNU screen back at 80 x 25: the menu not in its place"
press Down
press Enter
wait_for '^rc=2'
check "GNU screen after the resizes: the pick where the bar was" "rc=2" "$(screen | grep -o '^rc=[0-9]')"

# tamsel's clock line stays whole on a resize.
screen_pane
send "env -u COMSPEC $(shifted_clock 10:59:30) $tamsel 11:00 ./none"
wait_for '^10:59:3'
resize 60 20
within 5 eval 'row 2 | grep -qE "^10:59:[0-9]{2}"' || fail "60 x 20: the clock line is not whole: '$(row 2)'"
check "60 x 20: the standby line whole" "          Standby..." "$(row 1 | sed 's/ *$//')"
press C-c
# (Inside GNU screen the program's terminal is screen's own.)
within 5 eval '! pgrep -f "tamsel 11:00 ./none" >/dev/null' || fail "tamsel still runs after Ctrl-C"

# --- Any size, the prompt anywhere ------------------------------------------
usage_tail='Only executable type files are allowed (.BAT, .EXE, and .COM).'
# The prompt on the last row of 80 x 25: the lines follow the command line,
# in order, and the next prompt after them.
start_pane
send "seq 1 40"
wait_for '^40$'
send "$tamsel"
wait_for 'Only executable'
wait_idle
check "prompt on the last row: the command, the banner, the usage, the prompt, in order" \
  "\$ $tamsel|Tamsel v1.0   Delayed Execution Program|Runs a command at a given time of day." \
  "$(screen | grep -B1 -A1 '^Tamsel v1.0' | sed 's/ *$//' | paste -sd '|')"
check "prompt on the last row: the next prompt after the last line" "$usage_tail|\$" \
  "$(screen | grep -A1 -F "$usage_tail" | sed 's/ *$//' | paste -sd '|')"

# 80 x 40, the prompt below the 25th row.
start_pane
resize 80 40
send "clear; seq 1 35; $tamsel"
wait_for 'Only executable'
wait_idle
check "80 x 40: the banner right below the user's last line" "34|35|Tamsel v1.0   Delayed Execution Program" \
  "$(screen | grep -B2 '^Tamsel v1.0' | sed 's/ *$//' | paste -sd '|')"
check "80 x 40: no old output after the next prompt" "" \
  "$(screen | sed -n '/^Only executable/,$p' | tail -n +3 | tr -d ' \n')"

# A clear clears all 40 rows: korvel's usage screen and /C.
send "clear; seq 1 39; $korvel"
wait_for '^ /C - Clear screen'
check "80 x 40: the usage screen alone on the terminal" 0 "$(screen | grep -cE '^[0-9]+$' || true)"
send "seq 1 39; $korvel 10 5 /c yes no; echo rc=\$?"
wait_for '┌'
check "80 x 40: /C clears the whole terminal" 0 "$(screen | grep -cE '^[0-9]+ *$' || true)"
check "80 x 40: the menu counts from the top-left corner" "│ YES  │" "$(cells 6 9 8)"
press Enter
wait_for '^rc=1'

end_suite
