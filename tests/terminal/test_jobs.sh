#!/usr/bin/env bash
# The terminal is shared with the shell's jobs (tmux, 80 x 25, interactive
# bash): a program in the background never stops for the terminal and never
# touches its modes, and takes it when brought to the foreground; Ctrl-Z hands
# the terminal back as the shell needs it and fg takes it again and redraws,
# inside a script too; an interrupt ends the program by the same signal, so
# that a calling script stops too, and tamsel passes SIGTERM and SIGHUP on to
# its command; a crash hands the terminal back.
source "$(dirname "$0")/prelude.sh"
korvel=$BIN/korvel
tamsel=$BIN/tamsel
require "$korvel"
require "$tamsel"

cat >"$WORK/Run-Me.sh" <<EOF
#!/bin/sh
echo "tamsel-marker ran" >"$WORK/ran"
echo "tamsel-marker ran"
EOF
printf '#!/bin/sh\nsleep 30\n' >"$WORK/Sleep.sh"
chmod +x "$WORK/Run-Me.sh" "$WORK/Sleep.sh"

# tamsel on a shifted clock, started at CLOCK (hh:mm:ss). A target of 00:00
# is always reached at once, on the real clock.
at() { echo "env -u COMSPEC $(shifted_clock "$1") $tamsel"; }

# Which rows of the screen match the extended regular expression, 1-based.
rows_matching() { screen | { grep -nE -- "$1" || true; } | cut -d: -f1 | paste -sd ' '; }

# --- Background jobs run; fg takes the terminal ------------------------------
start_pane
send "stty -a >before; $(at 14:20:58) 14:21 ./Run-Me.sh & pid=\$!; echo \$pid >bg.pid"
within 10 test -s "$WORK/bg.pid" || fail "background: no pid"
pid=$(cat "$WORK/bg.pid")
within 10 test -e "$WORK/ran" || fail "background: the command never ran"
wait_for 'Execution Complete'
check "background: tamsel was never stopped" "" "$(screen | grep -o 'Stopped.*' || true)"
check "background: its lines on its standard output, in order" \
  "Tamsel v1.0   Delayed Execution Program|tamsel-marker ran|Tamsel V1.0  Execution Complete." \
  "$(screen | grep -E '^(\$ )?(Tamsel|tamsel-marker)' | sed 's/^\$ //' | paste -sd '|')"
send "wait \$pid; echo rc=\$?; stty -a >after"
wait_for '^rc='
check "background: exit status" "rc=0" "$(screen | grep -o '^rc=[0-9]*' | tail -1)"
check "background: the terminal's modes untouched" "" "$(cd "$WORK" && diff before after)"

# All three handles redirected, and under nohup: the same.
rm -f "$WORK/ran"
send "clear; $(at 14:20:58) 14:21 ./Run-Me.sh </dev/null >out 2>&1 & echo \$! >bg.pid"
within 10 test -e "$WORK/ran" || fail "redirected background: the command never ran"
within 10 grep -q 'Execution Complete' "$WORK/out" || fail "redirected background: no completion line"
rm -f "$WORK/ran" "$WORK/nohup.out"
send "clear; nohup $(at 14:20:58) 14:21 ./Run-Me.sh & echo \$! >bg.pid"
within 10 test -e "$WORK/ran" || fail "nohup: the command never ran"
within 10 grep -q 'Execution Complete' "$WORK/nohup.out" 2>/dev/null || fail "nohup: no completion line"
send "clear; $korvel 10 5 a b </dev/null & wait \$!; echo rc=\$?"
wait_for '^rc='
check "korvel in the background, no input: ends with 0" "rc=0" "$(screen | grep -o '^rc=[0-9]*')"

# Brought to the foreground, a program waiting in a pause takes the terminal:
# raw mode, a key ends its pause and stays for the next read, Ctrl-C ends it.
start_pane
send "stty -a >before; $PROBE line waiting pause 60 line resumed key key & echo \$! >bg.pid"
wait_for 'waiting$'
send "stty -a >during; echo written"
wait_for '^written'
check "waiting in the background: not stopped, modes untouched" "S|" \
  "$(state_of "$(cat "$WORK/bg.pid")" | cut -c1)|$(cd "$WORK" && diff before during)"
send "fg"
within 5 in_raw_mode || fail "fg: the program did not take the terminal"
press z
wait_for '^key 7A' || fail "fg: a key did not end the pause, or did not stay for the next read"
press C-c
wait_idle
send "echo rc=\$?; stty -a >after"
wait_for '^rc='
check "fg then Ctrl-C: 130, modes as before" "rc=130|" "$(screen | grep -o '^rc=[0-9]*' | tail -1)|$(cd "$WORK" && diff before after)"

# --- Ctrl-Z and fg -----------------------------------------------------------
# The menu over the shell's lines; stopped, the terminal is the shell's: its
# modes, the main screen, the cursor shown where the shell left it (the
# shell's lines come below its own); fg takes it again and repaints; /R at
# the end puts back what the program found.
start_pane
send "stty -a >before; clear; seq 1 12"
wait_for '^12$'
t send-keys -t "$PANE" -l "$korvel 10 5 apple banana /tfruit /r"
within 5 eval 'screen | grep -q "/tfruit /r"'
tmux_before=$(screen | sed -n 1,13p)
press Enter
wait_for '┌\[FRUIT\]'
press C-z
wait_for 'Stopped'
send "stty -a >during; echo written"
wait_for '^written'
check "stopped: modes as before" "" "$(cd "$WORK" && diff before during)"
check "stopped: cursor shown, main screen" "1 0" "$(pane '#{cursor_flag} #{alternate_on}')"
check "stopped: the shell's lines below its own, none over them" "$tmux_before|15" \
  "$(screen | sed -n 1,13p)|$(rows_matching 'Stopped')"
send "fg"
wait_for '┌\[FRUIT\]'
check "fg: the program has the terminal again, the menu on its screen" "0 1 -icanon" \
  "$(pane '#{cursor_flag} #{alternate_on}') $(tty_modes | grep -o -- '-icanon')"
press Down Enter
wait_idle
# (The shell's next prompt stands on row 1, where the program leaves the cursor.)
check "after /R: the screen as the program found it" "$(sed -n 2,13p <<<"$tmux_before")" "$(screen | sed -n 2,13p)"
send "echo rc=\$?; stty -a >after"
wait_for '^rc='
check "after fg: exit status and modes" "rc=2|" "$(screen | grep -o '^rc=[0-9]*')|$(cd "$WORK" && diff before after)"

# Inside a script: the script and the menu stop together, after the terminal
# is handed back; fg brings both back, and the keys reach the menu.
for round in 1 2 3; do
  start_pane
  send "sh -c '$korvel 39 7 cyan green jade; echo rc=\$?'"
  wait_for '┌'
  press C-z
  wait_for 'Stopped'
  kpid=$(pane_pgrep -n -x korvel)
  check "script, round $round: stopped, modes the shell's" "T 1 0" \
    "$(state_of "$kpid" | cut -c1) $(pane '#{cursor_flag}') $(pane '#{alternate_on}')"
  send "fg"
  within 5 eval '[ "$(state_of "$kpid" | cut -c1)" = S ]' || fail "script, round $round: still stopped after fg"
  within 5 in_raw_mode || fail "script, round $round: not raw after fg"
  press Down Enter
  wait_for '^rc='
  check "script, round $round: Down and Enter reached the menu" "rc=2" "$(screen | grep -o '^rc=[0-9]*')"
  check "script, round $round: nothing echoed" "" "$(screen | grep -F '^[[' || true)"
done

# A cleared screen (/C), stopped and brought back: the shell's lines of the
# meantime follow the user's in the scroll-back, with no blank rows between
# them (the shell's own empty line before "Stopped" aside).
start_pane
ln -sf "$korvel" "$WORK/korvel"
send "seq 1 30; ./korvel 10 5 apple banana /c"
wait_for '┌'
press C-z
wait_for 'Stopped'
send "fg"
wait_for '┌'
press Escape
wait_idle
history=$(t capture-pane -p -S - -E - -t "$PANE")
check "/C, Ctrl-Z, fg: the shell's lines follow the user's, no blank rows" \
  "30||[1]+  Stopped                 ./korvel 10 5 apple banana /c|\$ fg|./korvel 10 5 apple banana /c|\$" \
  "$(grep -A5 '^30$' <<<"$history" | sed 's/ *$//' | paste -sd '|')"

# --- Interrupts end the caller too ---------------------------------------------
start_pane
send "bash -c '$korvel 10 5 a b; echo next'"
wait_for '┌'
press C-c
wait_idle
send 'echo rc=$?'
wait_for '^rc='
check "Ctrl-C: the script stopped with the menu, status 130" "rc=130|0" \
  "$(screen | grep -o '^rc=[0-9]*')|$(screen | grep -c '^next')"

# tamsel's command ended by Ctrl-C or Ctrl-\: tamsel ends the same way, no
# completion line. (bash goes on with its script after a quit.)
for key in C-c 'C-\'; do
  start_pane
  send "bash -c '$tamsel 00:00 ./Sleep.sh; echo next \$?'"
  within 10 eval 'pane_pgrep -f "^sleep 30" >/dev/null' || fail "$key: the command never started"
  press "$key"
  wait_idle
  send 'echo rc=$?'
  wait_for '^rc='
  if [ "$key" = C-c ]; then expected="rc=130|"; else expected="rc=0|next 131"; fi
  check "$key during tamsel's command: tamsel ends by the signal" "$expected|0" \
    "$(screen | grep -o '^rc=[0-9]*')|$(screen | grep -o '^next.*' || true)|$(screen | grep -c 'Execution Complete')"
done

# SIGTERM and SIGHUP to tamsel while its command runs: passed on, then tamsel
# dies of the signal, the terminal as it was.
for signal in TERM HUP; do
  start_pane
  send "stty -a >before; $tamsel 00:00 cat"
  within 10 eval 'pane_pgrep -x cat >/dev/null' || fail "SIG$signal: cat never started"
  kill -s "$signal" "$(pane_pgrep -n -x tamsel)"
  within 5 eval '! pane_pgrep -x cat >/dev/null' || fail "SIG$signal: the command still runs"
  wait_idle
  send "echo rc=\$?; stty -a >after"
  wait_for '^rc='
  check "SIG$signal to tamsel: status, modes" "rc=$((128 + $(kill -l "$signal")))|" \
    "$(screen | grep -o '^rc=[0-9]*')|$(cd "$WORK" && diff before after)"
done

# An interrupted menu with /R leaves the screen as it was: on the alternate
# screen (a terminal that cannot be read) and over reported contents (tmux).
for signal in INT TERM HUP QUIT; do
  start_pane
  send "clear; seq 1 8; $korvel 10 3 apple banana /r"
  wait_for '┌'
  kill -s "$signal" "$(pane_pgrep -n -x korvel)"
  wait_idle
  check "SIG$signal, /R: the screen as before" "1 2 3 4 5 6 7 8" "$(screen | sed -n 1,8p | paste -sd ' ')"
  check "SIG$signal, /R: main screen, cursor shown" "0 1" "$(pane '#{alternate_on} #{cursor_flag}')"
  launch "told$signal" "clear; seq 1 8; $korvel 10 3 apple banana /r"
  wait_pane_row "told$signal" 3 '┌'
  kill -s "$signal" "$(session_pgrep "told$signal" -n -x korvel)"
  wait_exit "told$signal" $((128 + $(kill -l "$signal")))
  check "SIG$signal, /R over reported contents: the screen as before" "1 2 3 4 5 6 7 8" \
    "$(t capture-pane -p -t "told$signal" | sed -n 1,8p | sed 's/ *$//' | paste -sd ' ')"
done

# --- Crashes -------------------------------------------------------------------
for how in segv abort throw overflow; do
  start_pane
  send "stty -a >before; $PROBE clear save mouse line ready crash $how"
  wait_idle
  send "echo rc=\$?; stty -a >after"
  wait_for '^rc='
  status=$([ $how = segv ] || [ $how = overflow ] && echo 139 || echo 134)
  check "crash ($how): status, modes, main screen, cursor shown, no mouse" "rc=$status||0 1 0" \
    "$(screen | grep -o '^rc=[0-9]*')|$(cd "$WORK" && diff before after)|$(pane '#{alternate_on} #{cursor_flag} #{mouse_any_flag}')"
done

end_suite
