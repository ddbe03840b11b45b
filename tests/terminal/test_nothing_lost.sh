#!/usr/bin/env bash
# Nothing of the user's screen or scroll-back is lost. In tmux panes of 25, 40
# and 50 rows, and in a 50-row GNU screen window, the user first prints
# enough numbered lines to scroll (each in a 256-colour, with a stretch of
# wide characters on a true-colour background); then every print path of both
# programs runs: the usage screens, the error line, the fatal report, the
# banner and clock with a command's output and the completion line, the menu
# without /R and with it. Every numbered line is still on the screen or in
# the scroll-back, in order, once; what the program printed follows it; a
# clear of the whole screen (tamsel's standby screen, korvel /C) leaves no
# blank line between the user's last line and the program's screen; /R
# gives back every cell (tmux: characters and colours, as capture-pane -e
# reads them; GNU screen, whose copy has no colours: the characters). A
# program on a terminal of its own inside a pane (vim's terminal) never reads
# the pane. Without colours (NO_COLOR) the user's coloured text keeps its
# colours under and around the menu.
source "$(dirname "$0")/prelude.sh"
require "$BIN/korvel"
require "$BIN/tamsel"
ln -s "$BIN/korvel" "$BIN/tamsel" "$WORK"

# The user's lines: U001, U002... in 256 colours, the wide characters on a
# true-colour background, then plain text for a menu to cover in GNU screen
# (whose copy cannot tell wide characters).
cat >"$WORK/user_lines.sh" <<'EOF'
#!/bin/bash
for n in $(seq 1 "$1"); do
  printf '\033[38;5;%dmU%03d\033[0m \033[48;2;250;240;%dm日本語\033[0m the quick brown fox jumps over the lazy dog\n' \
    $((16 + n % 200)) "$n" $((n % 256))
done
EOF
# The command tamsel runs: 30 numbered lines.
printf '#!/bin/sh\nfor n in $(seq 1 30); do echo "C$n"; done\n' >"$WORK/thirty.sh"
chmod +x "$WORK/user_lines.sh" "$WORK/thirty.sh"
echo 'autodetach off' >"$WORK/screenrc"

USER_LINES=0

# case_pane NAME ROWS WHERE COMMAND: a pane of 100 x ROWS whose user prints
# ROWS + 13 numbered lines, then waits for `go NAME` to run COMMAND (a shell
# command line); its exit status lands in NAME.status. WHERE is tmux, or
# screen for a GNU screen window (default settings) filling the pane.
case_pane() {
  local name=$1 rows=$2 where=$3 command=$4
  USER_LINES=$((rows + 13))
  local script="./user_lines.sh $USER_LINES; touch $name.ready; while [ ! -e $name.go ]; do sleep 0.01; done; $command; echo \$? >$name.status; sleep 600"
  local inner
  inner="bash -c $(printf '%q' "$script")"
  [ "$where" = screen ] && inner="screen -S kt$name -q -c $WORK/screenrc $inner"
  t new-session -d -s "$name" -x 100 -y "$rows" -c "$WORK" \
    "env TERM=xterm-256color LANG=C.UTF-8 COMSPEC=/bin/sh $(shifted_clock 10:30:00) $inner"
  within 10 test -e "$WORK/$name.ready" || fail "$name: the user's lines were never printed"
  # The last numbered line is on the screen (GNU screen draws a moment later).
  within 10 eval 't capture-pane -p -t "$name" | grep -q "^U$(printf %03d $USER_LINES) "' ||
    fail "$name: the user's lines never showed"
}
go() { touch "$WORK/$1.go"; }

# Everything the pane holds, scroll-back and screen: tmux's, or GNU screen's
# own (a copy with its history, characters only).
everything() {
  local name=$1 where=$2
  if [ "$where" = screen ]; then
    rm -f "$WORK/$name.history"
    command screen -S "kt$name" -X hardcopy -h "$WORK/$name.history"
    within 5 test -s "$WORK/$name.history" && quiet "$WORK/$name.history"
    tr -d '\000' <"$WORK/$name.history"
  else
    t capture-pane -p -S - -E - -t "$name"
  fi
}

# The numbered lines, in order, once each, and the lines AFTER (a list
# separated by '|') after them in that order; with NEXT (an extended regular
# expression), the line right after the last numbered one matches it.
check_lines() {
  local name=$1 where=$2 what=$3 after=$4 next=${5:-}
  local text numbered
  text=$(everything "$name" "$where")
  numbered=$(grep -aoE '^U[0-9]{3} ' <<<"$text" | tr -d ' ' | paste -sd ' ')
  check "$what: every numbered line, in order, once" "$(seq -f 'U%03g' 1 "$USER_LINES" | paste -sd ' ')" "$numbered"
  local last_user found
  last_user=$(grep -anE '^U[0-9]{3} ' <<<"$text" | tail -1 | cut -d: -f1)
  if [ -n "$next" ]; then
    found=$(sed -n "$((last_user + 1))p" <<<"$text")
    [[ "$found" =~ $next ]] && found=$next
    check "$what: no blank line between the user's last line and the program's screen" "$next" "$found"
  fi
  [ -z "$after" ] && return
  found=$(tail -n +"$((last_user + 1))" <<<"$text" | sed 's/ *$//' | grep -axF -f <(tr '|' '\n' <<<"$after") | paste -sd '|')
  check "$what: the program's lines below them" "$after" "$found"
}

usage_last='Only executable type files are allowed (.BAT, .EXE, and .COM).'
korvel_usage_last=' /C - Clear screen before displaying menu.'
thirty=$(seq -f 'C%g' 1 30 | paste -sd '|')

# print_paths ROWS WHERE: every print path in panes of ROWS rows.
print_paths() {
  local rows=$1 where=$2 at="$2 $1 rows"
  local n=${where}${rows}

  case_pane "${n}_usage" "$rows" "$where" "./tamsel; ./korvel"
  go "${n}_usage"
  wait_exit "${n}_usage" 0
  check_lines "${n}_usage" "$where" "$at, usage screens" "$korvel_usage_last"

  case_pane "${n}_error" "$rows" "$where" "./tamsel 99:99 x"
  go "${n}_error"
  wait_exit "${n}_error" 0
  check_lines "${n}_error" "$where" "$at, error line" "Tamsel v1.0   Delayed Execution Program| -Error- Invalid Time Format"

  case_pane "${n}_fatal" "$rows" "$where" "./korvel 10 5 \$(head -c 20000 /dev/zero | tr '\\0' x) b"
  go "${n}_fatal"
  within 10 eval 't capture-pane -p -t "${n}_fatal" | grep -q "^Hit any key"' || fail "$at: no fatal report"
  # Keys typed in the report's first moments are thrown away: type until one counts.
  within 10 eval 't send-keys -t "${n}_fatal" x; test -s "$WORK/${n}_fatal.status"' || true
  wait_exit "${n}_fatal" 0
  check_lines "${n}_fatal" "$where" "$at, fatal report" "Hit any key to return to system"

  case_pane "${n}_run" "$rows" "$where" "./tamsel 10:30 ./thirty.sh"
  go "${n}_run"
  wait_exit "${n}_run" 0
  check_lines "${n}_run" "$where" "$at, banner, clock, command output, completion line" \
    "$thirty|Tamsel V1.0  Execution Complete." 'Standby\.\.\.$'

  case_pane "${n}_menu" "$rows" "$where" "./korvel 10 5 apple banana"
  go "${n}_menu"
  within 10 eval 't capture-pane -p -t "${n}_menu" | grep -q "│ BANANA  │"' || fail "$at: no menu"
  t send-keys -t "${n}_menu" Down Enter
  wait_exit "${n}_menu" 2
  check_lines "${n}_menu" "$where" "$at, menu without /R" ""

  # /C: the menu's top border, with its title, on the first row of the
  # cleared screen; the terminal grows while the menu is up (it brings lines
  # back from its scroll-back), and they go back there.
  case_pane "${n}_clear" "$rows" "$where" "./korvel 10 1 apple banana /tfruit /c"
  go "${n}_clear"
  within 10 eval 't capture-pane -p -t "${n}_clear" | grep -q "│ BANANA  │"' || fail "$at: no menu after /C"
  t resize-window -t "${n}_clear" -y $((rows + 10))
  within 10 eval 't capture-pane -p -t "${n}_clear" | head -1 | grep -q "FRUIT"' || fail "$at: the menu not back at the top"
  t send-keys -t "${n}_clear" Down Enter
  wait_exit "${n}_clear" 2
  check_lines "${n}_clear" "$where" "$at, menu after /C, grown taller" "" '\[FRUIT\]'
}

# restore_every_cell ROWS WHERE COLUMN: /R gives back every cell, the menu's
# selections starting at COLUMN.
restore_every_cell() {
  local rows=$1 where=$2 column=$3 name=${2}${1}_restore
  case_pane "$name" "$rows" "$where" "./korvel $column 5 apple banana /r"
  local before during after
  before=$(t capture-pane -p -e -S - -E - -t "$name")
  go "$name"
  within 10 eval 't capture-pane -p -t "$name" | grep -q "│ BANANA  │"' || fail "$name: no menu"
  during=$(t capture-pane -p -t "$name" | sed -n 6p)
  [[ "$during" =~ ^U[0-9]{3}\ .*│\ APPLE ]] || fail "$where $rows rows, /R: the menu not over the user's text: '$during'"
  t send-keys -t "$name" Enter
  wait_exit "$name" 1
  after=$(t capture-pane -p -e -S - -E - -t "$name")
  if [ "$where" = screen ]; then
    # GNU screen's copy has no colours: the characters come back.
    check "$where $rows rows, /R: every character back" "$(sed 's/\x1b\[[0-9;:]*m//g' <<<"$before")" \
      "$(sed 's/\x1b\[[0-9;:]*m//g' <<<"$after")"
  else
    check "$where $rows rows, /R: every cell back, colours and wide characters too" "$before" "$after"
  fi
  check_lines "$name" "$where" "$where $rows rows, /R" ""
}

for rows in 25 40 50; do
  print_paths "$rows" tmux
  restore_every_cell "$rows" tmux 10
done
print_paths 50 screen
# (The menu over plain text: GNU screen's copy cannot tell wide characters.)
restore_every_cell 50 screen 30

# --- A terminal of the program's own inside a pane: vim's terminal ------------------
# vim shows a file above its terminal window; korvel /R in the terminal must
# not take the pane's text (the file's lines) for its own screen, neither
# while the menu is up nor when it puts its screen back.
for n in 1 2 3 4 5 6; do printf 'FILE%.0s' {1..19}; echo; done >"$WORK/file.txt"
printf '#!/bin/sh\n./korvel 10 2 red green blue /r\necho $? >vim.status\nsleep 600\n' >"$WORK/vim_job.sh"
chmod +x "$WORK/vim_job.sh"
t new-session -d -s vim -x 80 -y 30 -c "$WORK" \
  "env TERM=xterm-256color LANG=C.UTF-8 vim -u NONE -N -n file.txt -c 'botright terminal ++rows=16 ./vim_job.sh'"
if within 10 eval 't capture-pane -p -t vim | grep -q "│ BLUE"'; then
  check "vim's terminal: the file's lines shown once, in vim's own window" 6 \
    "$(t capture-pane -p -t vim | grep -c 'ILEF')"
  t send-keys -t vim Down Enter
  within 10 test -s "$WORK/vim.status" || fail "vim's terminal: korvel still running"
  check "vim's terminal: exit status" 2 "$(cat "$WORK/vim.status" 2>/dev/null)"
  check "vim's terminal: after /R, the file's lines still once" 6 "$(t capture-pane -p -t vim | grep -c 'ILEF')"
else
  fail "vim's terminal: no menu"
  t capture-pane -p -t vim
fi

# --- Without colours: the user's colours stay the user's ----------------------------
# Coloured text on black under and around a /R menu, where the alternate
# screen is used and where it is not: never in reverse video.
for alternate in on off; do
  name=nocolour_$alternate
  launch "$name" "printf '\\033[32mgreen on black %s\\033[0m\\n' \$(seq 1 12); touch $name.ready; while [ ! -e $name.go ]; do sleep 0.01; done; NO_COLOR=1 ./korvel 10 5 apple banana /r"
  t set-option -w -t "$name" alternate-screen "$alternate"
  within 10 test -e "$WORK/$name.ready" || fail "$name: no text"
  mapfile -t before < <(cells_of "$name")
  go "$name"
  within 10 eval 't capture-pane -p -t "$name" | grep -q "│ BANANA  │"' || fail "$name: no menu"
  check "NO_COLOR, alternate screen $alternate: the text beside the menu green, not reversed" \
    "g/2/d/" "$(cells_of "$name" | sed -n 6p | cut -d $'\x1f' -f 1)"
  t send-keys -t "$name" Enter
  wait_exit "$name" 1
  same "$name" "NO_COLOR, alternate screen $alternate: every cell back as it was" before
done

end_suite
