#!/usr/bin/env bash
# korvel in a real terminal (tmux, 80 x 25) over a screen full of coloured
# text: the menu drawn cell for cell with its colours over that text, the keys
# (arrows in both cursor modes, Esc alone, keys to ignore), the exit status a
# shell script sees, /C and /R (the terminal exactly as before), the screen and
# the cursor after the end, the usage screen and redirected input. Prints the
# bytes sent per bar move (and fails above 44), the time to the first paint
# and the time from Esc to the end.
source "$(dirname "$0")/prelude.sh"
korvel=$BIN/korvel
require "$korvel"

# Text that was on the terminal before: 25 full rows in changing colours, the
# last one without a new line so that nothing scrolls.
cat >"$WORK/fill.sh" <<'EOF'
#!/bin/bash
words="Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
for row in $(seq 1 25); do
  line=""
  for seg in 0 1 2 3 4 5 6 7; do
    fg=$(((row + seg) % 8)); bg=$(((row * 3 + seg) % 8))
    [ $fg = $bg ] && fg=$(((fg + 4) % 8))
    text=$(printf '%02d%s' "$row" "${words:$(((row * 7 + seg * 10) % 60)):8}")
    [ $seg = 5 ] && sgr="9$fg;4$bg" || sgr="3$fg;4$bg"
    line+=$(printf '\033[%sm%s' "$sgr" "$text")
  done
  printf '%s\033[0m' "$line"
  [ $row = 25 ] || printf '\n'
done
EOF
chmod +x "$WORK/fill.sh"

# start NAME [-c] COMMAND...: a pane filled with the text (blank with -c);
# COMMAND waits for go NAME.
start() {
  local name=$1 fill="$WORK/fill.sh" shown=25
  shift
  if [ "$1" = -c ]; then
    fill=true shown=0
    shift
  fi
  launch "$name" "$fill; touch $WORK/$name.filled; while [ ! -e $WORK/$name.go ]; do sleep 0.01; done; $*"
  within 10 test -e "$WORK/$name.filled" || fail "$name: the text was never written"
  [ $shown = 0 ] || within 10 eval '[ -n "$(pane_row "$name" 25)" ]' || fail "$name: the text never showed"
}

# go NAME: lets the command start, what it sends recorded in NAME.out.
go() {
  t pipe-pane -t "$1" "cat >$WORK/$1.out"
  now_ms >"$WORK/$1.started"
  touch "$WORK/$1.go"
}

# wait_text NAME ROW TEXT: until row ROW of the pane contains TEXT; the time
# it was first seen goes to NAME.seen.
wait_text() {
  wait_pane_row "$@" || return 1
  now_ms >"$WORK/$1.seen"
}

# keys NAME KEY...: tmux's named keys; raw NAME STRING: the bytes of STRING,
# as a terminal would send them.
keys() {
  local name=$1
  shift
  t send-keys -t "$name" "$@"
}
raw() { t send-keys -t "$1" -l "$2"; }

# cursor NAME: "column row visible" of the pane's cursor, 1-based.
cursor() { t display -p -t "$1" '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1} #{cursor_flag}'; }

expect_cursor_home() {
  local at
  at=$(cursor "$1")
  [ "$at" = "1 1 1" ] || fail "$1: cursor (column row shown) is $at after the end, expected 1 1 1"
}

# The menu "korvel 10 5 red green /tcolour" with the bar on line BAR (1 or 2),
# painted over the screen in SCREEN_VAR: black on green (30/42), the bar green
# on black, the shade shadow blue on black.
paint_colour_menu() {
  local var=$1 bar=$2
  paint "$var" 5 9 "┌[COLOUR]┐" 0 2
  paint "$var" 6 9 "│ RED    │" 0 2
  paint "$var" 7 9 "│ GREEN  │" 0 2
  paint "$var" 8 9 "└────────┘" 0 2
  [ "$bar" = 1 ] && paint "$var" 6 10 " RED   " 2 0 || paint "$var" 7 10 " GREEN " 2 0
  local row
  for row in 6 7 8; do paint "$var" $row 7 "░░" 4 0; done
  paint "$var" 9 7 "░░░░░░░░░░" 4 0
}

q() { printf '%q ' "$@"; }

# --- The menu over the text; Down, Enter: status 2; the menu stays -----------
start menu "$(q "$korvel" 10 5 red green /tcolour)"
mapfile -t before < <(cells_of menu)
go menu
if wait_text menu 5 "┌[COLOUR]┐"; then
  first_paint=$(($(cat "$WORK/menu.seen") - $(cat "$WORK/menu.started")))
  expected=("${before[@]}")
  paint_colour_menu expected 1
  same menu "menu drawn" expected
  quiet "$WORK/menu.out"
  out_before=$(stat -c %s "$WORK/menu.out")
  keys menu Down
  expected=("${before[@]}")
  paint_colour_menu expected 2
  same menu "bar on GREEN" expected
  quiet "$WORK/menu.out"
  move_bytes=$(($(stat -c %s "$WORK/menu.out") - out_before))
  keys menu Enter
  wait_exit menu 2
  same menu "after the end" expected
  expect_cursor_home menu
  echo "bytes written for one bar move (selections of width 7): $move_bytes"
  [ "$move_bytes" -le 44 ] || fail "menu: a bar move wrote $move_bytes bytes, more than 44"
  echo "start to the menu on the screen, seen through tmux: ${first_paint} ms"
fi

# --- The same with /R: the window, its title and its shadow are gone ---------
start restore "$(q "$korvel" 10 5 red green /tcolour /r)"
mapfile -t before < <(cells_of restore)
go restore
if wait_text restore 5 "┌[COLOUR]┐"; then
  expected=("${before[@]}")
  paint_colour_menu expected 1
  same restore "menu drawn" expected
  keys restore Down Enter
  wait_exit restore 2
  same restore "restored" before
  expect_cursor_home restore
fi

# --- /C clears for the menu; with /R the text comes back; Esc alone: 0 -------
start clear "$(q "$korvel" 30 12 /c yes no /r)"
mapfile -t before < <(cells_of clear)
go clear
if wait_text clear 12 "┌──────┐"; then
  row1=$(t capture-pane -p -t clear | sed -n 1p | tr -d ' ')
  [ -z "$row1" ] || fail "clear: row 1 still shows '$row1' under the menu"
  keys clear Down
  escape_sent=$(now_ms)
  t send-keys -t clear Escape
  while [ ! -s "$WORK/clear.status" ] && [ $(($(now_ms) - escape_sent)) -lt 3000 ]; do sleep 0.005; done
  escape_ms=$(($(now_ms) - escape_sent))
  wait_exit clear 0
  same clear "restored after the clear" before
  expect_cursor_home clear
  echo "Esc alone to the end of the program, seen through tmux: ${escape_ms} ms"
fi

# --- Arrows in both cursor modes, ignored keys, Up from the top wraps --------
start arrows "$(q "$korvel" 10 5 a b c d)"
mapfile -t before < <(cells_of arrows)
go arrows
if wait_text arrows 5 "┌─────┐"; then
  raw arrows $'\e[B'   # 2
  raw arrows $'\eOB'   # 3
  raw arrows $'\e[15~' # F5: ignored
  raw arrows $'\eOP'   # F1: ignored
  raw arrows 'x'
  keys arrows Tab Space Left Right
  raw arrows $'\eOA'   # 2
  keys arrows Up Up    # 1, then 4
  keys arrows Enter
  wait_exit arrows 4
  expected=("${before[@]}")
  paint expected 5 9 "┌─────┐" 0 2
  paint expected 6 9 "│ A   │" 0 2
  paint expected 7 9 "│ B   │" 0 2
  paint expected 8 9 "│ C   │" 0 2
  paint expected 9 9 "│ D   │" 0 2
  paint expected 9 10 " D  " 2 0
  paint expected 10 9 "└─────┘" 0 2
  for row in 6 7 8 9 10; do paint expected $row 7 "░░" 4 0; done
  paint expected 11 7 "░░░░░░░" 4 0
  same arrows "after the end" expected
fi

# --- A shell script branching on the status with case ------------------------
start script "$(q env KORVEL="$korvel" "$ROOT/examples/menu_demo.sh")"
mapfile -t before < <(cells_of script)
go script
if wait_text script 5 "┌[MAIN]────┐"; then
  keys script Up Enter  # the last line: QUIT
  wait_exit script 0
  got=$(t capture-pane -p -t script | sed -n 1p)
  [[ $got == "QUIT picked."* ]] || fail "script: row 1 is '$got', expected the case branch of QUIT"
  expected=("${before[@]}")
  paint expected 1 1 "QUIT picked." d d
  same script "the script's line on row 1 over the restored screen" expected
fi

# --- Fewer than four words: the usage screen ---------------------------------
start usage "$(q "$korvel" 10 5 a)"
go usage
wait_exit usage 0
usage_lines=(
  ''
  'Korvel v1.0   Pop-up Menu Program'
  'Usage: Korvel  Row, Col, Selection(s)... [/T<title> /R /C]'
  ''
  ' Selection(s) - This is a list of menu selections'
  '    separated by spaces that will appear in the menu.'
  ' Row - The row of the upper left corner of the menu.'
  ' Col - The column of the upper left corner of the menu.'
  ' /T<title> - the optional title for the menu'
  ' /R - Restore the original screen on exit.'
  ' /C - Clear screen before displaying menu.'
  ''
)
mapfile -t got < <(t capture-pane -p -t usage | head -12 | sed 's/ *$//')
for i in "${!usage_lines[@]}"; do
  [ "${got[i]}" = "${usage_lines[i]}" ] || fail "usage: row $((i + 1)) is '${got[i]}', expected '${usage_lines[i]}'"
done

# --- Redirected input: CR picks, end of input ends with 0 and no restore -----
start piped "printf 'x\\r' | $(q "$korvel" 10 5 x y /r)"
mapfile -t before < <(cells_of piped)
go piped
wait_exit piped 1
same piped "restored" before
start empty "$(q "$korvel" 10 5 x y /r) </dev/null"
go empty
wait_exit empty 0
wait_text empty 5 "┌─────┐" || true

end_suite
