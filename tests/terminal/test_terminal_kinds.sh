#!/usr/bin/env bash
# korvel and tamsel on terminals of every kind (tmux, 80 x 25), cell by cell:
# without colour (NO_COLOR, a VT100) the menu in a monochrome display's
# renditions, its bar still distinct; on a terminal that cannot place the
# cursor (TERM=dumb or unset) nothing is drawn, korvel still answers its keys
# and tamsel prints plain lines; a TERM without a terminfo entry gets the
# ECMA-48 basics (colours, UTF-8 frames); in a C locale frames come from the
# terminal's line-drawing set, or as ASCII where it has none, and no byte above
# 7Fh is sent; on a light background the PC's normal text (07h) reads back in
# the terminal's own colours while the menu keeps the PC's.
source "$(dirname "$0")/prelude.sh"
korvel=$BIN/korvel
tamsel=$BIN/tamsel
require "$korvel"
require "$tamsel"

q() { printf '%q ' "$@"; }

# run NAME COMMAND: a pane whose COMMAND starts at `go NAME`.
run() { launch "$1" "while [ ! -e $WORK/$1.go ]; do sleep 0.01; done; $2"; }
# go NAME: starts the command; what the pane receives lands in NAME.out.
go() {
  t pipe-pane -t "$1" "cat >$WORK/$1.out"
  touch "$WORK/$1.go"
}

# wait_raw NAME: until the program in pane NAME reads its keys one by one
# (keys sent earlier would be echoed by the terminal).
wait_raw() {
  local tty
  tty=$(t display -p -t "$1" '#{pane_tty}')
  within 10 eval 'stty -a -F "$tty" | grep -q -- -icanon' || fail "$1: the terminal never went raw"
}

# sent NAME: what pane NAME received, once all of it has arrived.
sent() {
  quiet "$WORK/$1.out"
  cat "$WORK/$1.out"
}

# cell NAME ROW COL: one cell of the pane, as cells_of gives it.
cell() { cells_of "$1" | sed -n "${2}p" | cut -d $'\x1f' -f "$3"; }

# only_default_colours NAME: every cell of the pane in the terminal's own colours.
only_default_colours() {
  local others
  others=$(cells_of "$1" | tr $'\x1f' '\n' | grep -v '^./[-d]/d/$' | sort -u | head -3 | paste -sd ' ')
  [ -z "$others" ] || fail "$1: cells in colours of their own: $others"
}

# --- Without colour: the roles of a monochrome display ---------------------------
# The menu "korvel 10 5 red green /tcolour", bar on line BAR: the window black
# on green as normal text, the bar green on black in reverse video, the
# shadow blue on black underlined.
paint_mono_menu() {
  local var=$1 bar=$2 row
  paint "$var" 5 9 "┌[COLOUR]┐" d d
  paint "$var" 6 9 "│ RED    │" d d
  paint "$var" 7 9 "│ GREEN  │" d d
  paint "$var" 8 9 "└────────┘" d d
  [ "$bar" = 1 ] && paint "$var" 6 10 " RED   " d d r || paint "$var" 7 10 " GREEN " d d r
  for row in 6 7 8; do paint "$var" $row 7 "░░" d d u; done
  paint "$var" 9 7 "░░░░░░░░░░" d d u
}

for kind in NO_COLOR=1 TERM=vt100; do
  name=mono_${kind%%=*}
  run "$name" "env $kind $(q "$korvel" 10 5 red green /tcolour)"
  mapfile -t before < <(cells_of "$name")
  go "$name"
  wait_pane_row "$name" 5 "┌[COLOUR]┐" || continue
  expected=("${before[@]}")
  paint_mono_menu expected 1
  same "$name" "$kind: the menu normal, the bar in reverse video" expected
  t send-keys -t "$name" Down
  expected=("${before[@]}")
  paint_mono_menu expected 2
  same "$name" "$kind: the bar on GREEN" expected
  t send-keys -t "$name" Enter
  wait_exit "$name" 2
done

# An empty NO_COLOR is as good as none.
run colour_empty "env NO_COLOR= $(q "$korvel" 10 5 red green)"
go colour_empty
wait_pane_row colour_empty 5 "┌────────┐" &&
  check "NO_COLOR empty: the frame black on green" "┌/0/2/" "$(cell colour_empty 5 9)"
t send-keys -t colour_empty Escape
wait_exit colour_empty 0

# --- No cursor addressing: nothing drawn; the keys still answer -----------------
for term in dumb unset; do
  case $term in
    dumb) setting=TERM=dumb ;;
    unset) setting="-u TERM" ;;
  esac
  name=plain_$term
  run "$name" "env $setting $(q "$korvel" 10 5 red green /tcolour /r)"
  mapfile -t before < <(cells_of "$name")
  go "$name"
  wait_raw "$name"
  t send-keys -t "$name" Down
  t send-keys -t "$name" Enter
  wait_exit "$name" 2
  check "TERM $term: korvel sends nothing to the terminal" "" "$(sent "$name" | od -An -c | head -2)"
  same "$name" "TERM $term: the screen as it was" before
done

# --- A TERM without an entry here (kitty, foot, wezterm over ssh) ------------------
# The menu in eight colours with frames from UTF-8; /R puts the screen back.
run unknown_term "seq 1 8; env TERM=kt-newer-than-terminfo $(q "$korvel" 10 5 red green /tcolour /r)"
go unknown_term
if wait_pane_row unknown_term 5 "┌[COLOUR]┐"; then
  check "unknown TERM: the frame black on green, the bar green on black" "┌/0/2/|R/2/0/" \
    "$(cell unknown_term 5 9)|$(cell unknown_term 6 11)"
  t send-keys -t unknown_term Down
  t send-keys -t unknown_term Enter
  wait_exit unknown_term 2
  check "unknown TERM: the screen back" "1 2 3 4 5 6 7 8" \
    "$(t capture-pane -p -t unknown_term | sed -n 1,8p | paste -sd ' ')"
fi

# tamsel prints its lines as plain text; its command runs.
cat >"$WORK/hello.sh" <<'EOF'
#!/bin/sh
echo "hello from the command"
EOF
chmod +x "$WORK/hello.sh"
run plain_tamsel "env -u COMSPEC TERM=dumb $(shifted_clock 09:14:58) $(q "$tamsel" 09:15 ./hello.sh)"
go plain_tamsel
wait_exit plain_tamsel 0 15
check "TERM dumb: tamsel sends no escape sequence" 0 "$(sent plain_tamsel | tr -cd '\033' | wc -c)"
mapfile -t lines < <(t capture-pane -p -t plain_tamsel | sed '/^$/d')
check "TERM dumb: tamsel's banner and standby line" \
  "Tamsel v1.0   Delayed Execution Program|Runs a command at a given time of day.|Current Time: 09:14:5?|          Standby..." \
  "$(printf '%s|' "${lines[@]:0:4}" | sed 's/Time: 09:14:5./Time: 09:14:5?/; s/|$//')"
check "TERM dumb: the command's line, then the completion line" \
  "hello from the command|Tamsel V1.0  Execution Complete." "${lines[-2]}|${lines[-1]}"
clock_lines=$(printf '%s\n' "${lines[@]:4}" | grep -cE '^09:1[45]:[0-9]{2}$' || true)
((clock_lines >= 1)) || fail "TERM dumb: no clock line between the standby and the command's lines"

# --- A C locale: the line-drawing set, or ASCII; never a byte above 7Fh ---------
# The menu "korvel 10 5 café thé" with the borders TOP and BOTTOM, the sides
# SIDE and the shadow SHADE; é shown as e.
paint_plain_menu() {
  local var=$1 top=$2 side=$3 bottom=$4 shade=$5 row
  paint "$var" 5 9 "$top" 0 2
  paint "$var" 6 9 "$side CAFe  $side" 0 2
  paint "$var" 7 9 "$side THe   $side" 0 2
  paint "$var" 8 9 "$bottom" 0 2
  paint "$var" 6 10 " CAFe " 2 0
  for row in 6 7 8; do paint "$var" $row 7 "$shade$shade" 4 0; done
  paint "$var" 9 7 "$(printf "$shade%.0s" {1..9})" 4 0
}

# A terminal like xterm but without a line-drawing set.
infocmp -x xterm-256color | sed '/^#/d; s/^xterm-256color|[^,]*,/kt-plain|xterm without line drawing,/;
  s/\<\(acsc\|smacs\|rmacs\|enacs\)=[^,]*,//g' >"$WORK/kt-plain.src"
tic -x -o "$WORK/terminfo" "$WORK/kt-plain.src"

for case in line_drawing ascii; do
  name=c_$case
  if [ $case = line_drawing ]; then
    settings=(LC_ALL=C)
    frame=("┌───────┐" "│" "└───────┘" "▒")
  else
    settings=(LC_ALL=C TERMINFO="$WORK/terminfo" TERM=kt-plain)
    frame=("+-------+" "|" "+-------+" "#")
  fi
  run "$name" "env ${settings[*]} $(q "$korvel" 10 5 café thé)"
  mapfile -t before < <(cells_of "$name")
  go "$name"
  wait_pane_row "$name" 7 "THe" || continue
  expected=("${before[@]}")
  paint_plain_menu expected "${frame[@]}"
  same "$name" "C locale, $case: the menu" expected
  t send-keys -t "$name" Escape
  wait_exit "$name" 0
  check "C locale, $case: no byte above 7Fh sent" 0 "$(sent "$name" | LC_ALL=C tr -d '\000-\177' | wc -c)"
done

# --- A light background: 07h in the terminal's own colours ----------------------
# The usage screens, and a /C clear around a menu that keeps the PC's colours.
run light_usage "$(q "$korvel" 10 5 a); $(q "$tamsel")"
t set-option -w -t light_usage window-style 'fg=black,bg=brightwhite'
go light_usage
wait_exit light_usage 0
within 10 eval 't capture-pane -p -t light_usage | grep -q "^Only executable"' || fail "light_usage: no usage screen"
only_default_colours light_usage

run light_clear "seq 1 25 | head -c -1; $(q "$korvel" 30 12 /c yes no)"
t set-option -w -t light_clear window-style 'fg=black,bg=brightwhite'
go light_clear
if wait_pane_row light_clear 12 "┌──────┐"; then
  check "light background: cleared cells in the default colours" " /-/d/| /-/d/" \
    "$(cell light_clear 1 1)|$(cell light_clear 25 80)"
  check "light background: the menu's frame black on green, its bar green on black" "┌/0/2/|Y/2/0/" \
    "$(cell light_clear 12 29)|$(cell light_clear 13 31)"
  t send-keys -t light_clear Enter
  wait_exit light_clear 1
fi

end_suite
