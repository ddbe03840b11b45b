#!/usr/bin/env bash
# KORVEL_OPTIONS in a real terminal (tmux, 80 x 25): each word checked by the
# exit status a script sees; clicks and the wheel as the terminal reports
# them (SGR form, and X10 form where a terminal has no other), on the frame,
# outside and with another button; without the word the same keys and
# reports are swallowed. The terminal reports the mouse only while the menu
# is up in front: not in the background, not after Ctrl-Z, a signal or the
# end, again after fg; also when the menu's output goes to a pipe or a file.
# A stop does not count towards the time-out.
source "$(dirname "$0")/prelude.sh"
korvel=$BIN/korvel
require "$korvel"

# The menu of every case: selections on rows 6, 7 and 8, from column 10. (A
# short name, so that a command line typed into a pane never wraps.)
ln -s "$korvel" "$WORK/korvel"
MENU="./korvel 10 5 apple banana cherry"

# Bytes the terminal sends for the mouse at a 1-based cell.
sgr_click() { printf '\033[<%d;%d;%dM\033[<%d;%d;%dm' "$1" "$2" "$3" "$1" "$2" "$3"; }
sgr_wheel() { printf '\033[<%d;1;1M' "$([ "$1" = up ] && echo 64 || echo 65)"; }
byte() { printf "\\$(printf %03o "$1")"; }
x10_click() {  # a press, then the release that X10 sends without its button
  printf '\033[M'; byte 32; byte $((32 + $1)); byte $((32 + $2))
  printf '\033[M'; byte 35; byte $((32 + $1)); byte $((32 + $2))
}

# A step of a case: a tmux key name, or mouse bytes as named here.
step() {
  local name=$1 step=$2
  case $step in
    click:*) IFS=: read -r _ c r <<<"$step" && t send-keys -t "$name" -l "$(sgr_click 0 "$c" "$r")" ;;
    right:*) IFS=: read -r _ c r <<<"$step" && t send-keys -t "$name" -l "$(sgr_click 2 "$c" "$r")" ;;
    x10:*) IFS=: read -r _ c r <<<"$step" && t send-keys -t "$name" -l "$(x10_click "$c" "$r")" ;;
    wheel:*) t send-keys -t "$name" -l "$(sgr_wheel "${step#wheel:}")" ;;
    *) t send-keys -t "$name" "$step" ;;
  esac
}

# OPTIONS, the steps, the exit status: one menu each, in a pane of its own.
cases=(
  "KEYS|End Enter|3"
  "keys|End Home Enter|1"
  "Keys, Mouse|NPage PPage Down Enter|2"
  "KEYS|2 Enter|2"
  "KEYS|9 Enter|1"
  "KEYS|c Enter|3"
  "KEYS|b c a Enter|1"
  "|End 2 c NPage Enter|1"
  "DEFAULT=2|Enter|2"
  "DEFAULT=2 KEYS|Up Enter|1"
  "DEFAULT=9|Enter|1"
  "FROBNICATE DEFAULT=3|Enter|3"
  "DEFAULT=3 TIMEOUT=1||3"
  "MOUSE|click:13:8|3"
  "MOUSE|click:10:7|2"
  "MOUSE|click:16:6|1"
  "MOUSE|click:12:5 click:12:9 click:40:7 right:13:8 Enter|1"
  "MOUSE|wheel:down wheel:down Enter|3"
  "MOUSE|wheel:up Enter|3"
  "MOUSE|x10:13:8|3"
  "|click:13:8 wheel:down Enter|1"
)

i=0
for case in "${cases[@]}"; do
  IFS='|' read -r options steps status <<<"$case"
  i=$((i + 1))
  name=opt$i
  launch "$name" "KORVEL_OPTIONS='$options' $MENU"
  wait_pane_row "$name" 6 'APPLE' || continue
  for s in $steps; do step "$name" "$s"; done
  within 10 test -s "$WORK/$name.status" || fail "$name: still running"
  check "KORVEL_OPTIONS='$options', ${steps:-no key}" "$status" "$(cat "$WORK/$name.status" 2>/dev/null)"
done

# Without MOUSE the terminal is never asked to report the mouse.
launch plain "$MENU"
wait_pane_row plain 6 'APPLE'
check "without MOUSE: no mouse reporting" "0" "$(t display -p -t plain '#{mouse_any_flag}')"
t send-keys -t plain Enter
wait_exit plain 1

# GNU screen holds a lone Esc back while its window reports the mouse: there
# MOUSE switches nothing on, and Esc cancels at once.
echo 'autodetach off' >"$WORK/screenrc"
launch inscreen "screen -q -c $WORK/screenrc bash -c 'KORVEL_OPTIONS=MOUSE $MENU; echo \$? >$WORK/screen.status'"
wait_pane_row inscreen 6 'APPLE'
t send-keys -t inscreen Escape
within 5 test -s "$WORK/screen.status" || fail "GNU screen: Esc did not end the menu"
check "GNU screen with MOUSE: Esc cancels at once" "0" "$(cat "$WORK/screen.status" 2>/dev/null)"

# TIMEOUT counts only while there is no key: a key turns it off.
launch keyed "KORVEL_OPTIONS='TIMEOUT=3' $MENU"
wait_pane_row keyed 6 'APPLE'
t send-keys -t keyed Down
sleep 4
check "a key turns the time-out off" "" "$(cat "$WORK/keyed.status" 2>/dev/null)"
t send-keys -t keyed Enter
wait_exit keyed 2

# --- Reporting only while the menu is up in front ----------------------------------
flags() { pane '#{mouse_standard_flag}#{mouse_sgr_flag}'; }

start_pane
send "export KORVEL_OPTIONS=MOUSE; $MENU & echo \$! >bg.pid"
within 5 test -s "$WORK/bg.pid" || fail "background: no pid"
# Set up and waiting (asleep) in the background.
within 5 eval '[ "$(state_of "$(cat "$WORK/bg.pid")")" = S ]' || fail "background: korvel never waits"
check "in the background: no reporting" "00" "$(flags)"
send "fg"
wait_for 'APPLE'
within 5 eval '[ "$(flags)" = 11 ]' || fail "fg: reporting is not on"
press C-z
wait_for 'Stopped'
check "stopped: no reporting" "00" "$(flags)"
send "fg"
within 5 eval '[ "$(flags)" = 11 ]' || fail "fg again: reporting is not on"
t send-keys -t "$PANE" -l "$(sgr_click 0 13 7)"
wait_idle
send "s=\$?; clear; echo rc=\$s"
wait_for '^rc='
check "the click after fg picks; the end leaves no reporting" "rc=2 00" "$(screen | grep -o '^rc=[0-9]*') $(flags)"

# A double click: the first picks; the second, already on its way when
# reporting stops, never reaches the shell.
start_pane
send "KORVEL_OPTIONS=MOUSE $MENU; echo rc=\$?"
wait_for 'APPLE'
t send-keys -t "$PANE" -l "$(sgr_click 0 13 8)$(sgr_click 0 13 8)"
wait_for '^rc='
send "echo next"
wait_for '^next'
check "a double click: the first picks, nothing reaches the shell" "rc=3|\$ echo next|0" \
  "$(screen | grep -o '^rc=[0-9]*')|$(screen | grep '^\$ .')|$(screen | grep -c ';13;8')"

# Picked with Enter, the mouse not in use: keys typed after it reach the shell.
start_pane
send "KORVEL_OPTIONS=MOUSE $MENU; echo rc=\$?"
wait_for 'APPLE'
t send-keys -t "$PANE" -l $'\recho typed-ahead\r'
wait_for '^typed-ahead$'
check "MOUSE, Enter and keys typed after it: they reach the shell" "rc=1" "$(screen | grep -o '^rc=[0-9]*')"

for signal in INT TERM HUP; do
  launch "sig$signal" "KORVEL_OPTIONS=MOUSE $MENU"
  wait_pane_row "sig$signal" 6 'APPLE'
  within 5 eval '[ "$(t display -p -t sig$signal "#{mouse_any_flag}")" = 1 ]' || fail "SIG$signal: reporting never on"
  kill -s "$signal" "$(session_pgrep "sig$signal" -n -x korvel)"
  wait_exit "sig$signal" $((128 + $(kill -l "$signal")))
  check "SIG$signal: no reporting after" "0" "$(t display -p -t "sig$signal" '#{mouse_any_flag}')"
done

# The menu's output elsewhere: the keys and the screen are one terminal.
for where in "| cat" ">$WORK/log"; do
  start_pane
  send "KORVEL_OPTIONS=MOUSE $MENU $where; echo rc=\${PIPESTATUS[0]}"
  wait_for 'APPLE'
  within 5 eval '[ "$(flags)" = 11 ]' || fail "output $where: reporting is not on"
  t send-keys -t "$PANE" -l "$(sgr_click 0 13 8)"
  wait_for '^rc='
  check "output $where: a click picks" "rc=3 00" "$(screen | grep -o '^rc=[0-9]*') $(flags)"
done

# A stop does not count towards the time-out: after Ctrl-Z (or SIGSTOP from
# outside), a stop longer than the time-out and fg, the menu is still up.
for stop in Ctrl-Z SIGSTOP; do
  start_pane
  send "KORVEL_OPTIONS='TIMEOUT=5 DEFAULT=2' $MENU"
  wait_for 'APPLE'
  if [ $stop = Ctrl-Z ]; then press C-z; else kill -STOP "$(pane_pgrep -x korvel)"; fi
  wait_for 'Stopped'
  sleep 6
  send "fg"
  wait_for 'APPLE'
  sleep 1
  check "$stop: after fg the time-out goes on" "korvel" "$(pane_pgrep -x korvel -l | awk '{print $2}')"
  wait_idle
  send "s=\$?; clear; echo rc=\$s"
  wait_for '^rc='
  check "$stop: the time-out picks the default" "rc=2" "$(screen | grep -o '^rc=[0-9]*')"
done

end_suite
