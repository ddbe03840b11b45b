#!/usr/bin/env bash
# frames_demo in a real terminal (tmux, 80 x 25) over a screen full of
# coloured text: every frame style with its title, shade shadows in place and
# the characters under attribute shadows kept; after a key the terminal shows
# exactly what it showed before, every cell and colour, and the status is 0.
# Prints the time from the start until every window has opened.
source "$(dirname "$0")/prelude.sh"
demo=$BIN/frames_demo
require "$demo"

# 25 full rows of letters, each row in its own colours, the last one without a
# new line so that nothing scrolls.
cat >"$WORK/fill.sh" <<'EOF'
#!/bin/bash
for row in $(seq 1 25); do
  letters=$(printf '%s' {A..Z}{a..z}{0..9} | cut -c$((row % 20 + 1))-$((row % 20 + 80)))
  printf '\033[3%d;4%dm%s\033[0m' $((row % 8)) $(((row + 3) % 8)) "${letters:0:80}"
  [ $row = 25 ] || printf '\n'
done
EOF
chmod +x "$WORK/fill.sh"

launch demo "$WORK/fill.sh; touch $WORK/filled; while [ ! -e $WORK/go ]; do sleep 0.01; done; $demo"
within 10 test -e "$WORK/filled" || fail "the text was never written"
within 10 eval '[ -n "$(pane_row demo 25)" ]' || fail "the text never showed"

plain() { t capture-pane -p -t demo | head -25; }
mapfile -t before < <(plain)
colours_before=$(t capture-pane -p -e -t demo)

started=$(now_ms)
touch "$WORK/go"
wait_pane_row demo 22 "Press any key to put the screen back" || exit 1
opened_ms=$(($(now_ms) - started))
# The prompt is written last, with the last window: the rest is on the screen.
mapfile -t up < <(plain)

# cells ROW COL TEXT: row ROW shows TEXT from column COL (1-based).
cells() {
  local got=${up[$1 - 1]:$2 - 1:${#3}}
  [ "$got" = "$3" ] || fail "row $1 column $2 shows '$got', expected '$3'"
}
# kept ROW COL COUNT: those cells show the characters they showed before.
kept() {
  local got=${up[$1 - 1]:$2 - 1:$3} was=${before[$1 - 1]:$2 - 1:$3}
  [ "$got" = "$was" ] || fail "row $1 column $2: '$got' under an attribute shadow, was '$was'"
}

cells 2 5 "┌[Single]──────────┐"
cells 2 31 "╔[Double]══════════╗"
cells 2 57 "╓[Mixed]───────────╖"
cells 12 5 "╒[Mixed too]═══════╕"
cells 12 31 "▄[A title longer t]▄"
cells 12 57 " [Blanks]           "
cells 4 5 "│ Style 1          │"
cells 18 31 "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"
for row in 3 4 5 6 7 8; do
  cells $row 3 "░░"
  kept $row 29 2   # -1, bottom left
  kept $row 55 2   # -2, bottom left
done
cells 9 3 "░░░░░░░░░░░░░░░░░░░░"
kept 9 29 20
kept 9 55 20
for row in 13 14 15 16 17 18; do
  kept $row 25 2   # -3, bottom right
  cells $row 29 "░░"
done
kept 19 7 20
cells 19 29 "░░░░░░░░░░░░░░░░░░░░"

t send-keys -t demo x
wait_exit demo 0
within 5 eval '[ "$(t capture-pane -p -e -t demo)" = "$colours_before" ]' || {
  fail "the screen is not as it was before"
  diff <(echo "$colours_before") <(t capture-pane -p -e -t demo) | head -10 | cat -v
}

echo "start until every window has opened, seen through tmux: ${opened_ms} ms"
end_suite
