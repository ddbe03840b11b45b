#!/usr/bin/env bash
# frames_demo in a real terminal (tmux, 80 x 25) over a screen full of
# coloured text: every frame style with its title, shade shadows in place and
# the characters under attribute shadows kept; after a key the terminal shows
# exactly what it showed before, every cell and colour, and the status is 0.
# Prints the time from the start until every window has opened.

bin=${1:?usage: test_frames_demo.sh BIN_DIR}
demo=$bin/frames_demo
sock=windows-demo
source "$(dirname "$0")/suite.sh"
require "$demo"

# 25 full rows of letters, each row in its own colours, the last one without a
# new line so that nothing scrolls.
cat >"$work/fill.sh" <<'EOF'
#!/bin/bash
for row in $(seq 1 25); do
  letters=$(printf '%s' {A..Z}{a..z}{0..9} | cut -c$((row % 20 + 1))-$((row % 20 + 80)))
  printf '\033[3%d;4%dm%s\033[0m' $((row % 8)) $(((row + 3) % 8)) "${letters:0:80}"
  [ $row = 25 ] || printf '\n'
done
EOF
chmod +x "$work/fill.sh"

t -f /dev/null new-session -d -s idle -x 80 -y 25 \; set -g status off
t new-session -d -s demo -x 80 -y 25 \
  "env TERM=xterm-256color bash -c $(printf '%q' "$work/fill.sh; touch $work/filled;
   while [ ! -e $work/go ]; do sleep 0.01; done; $demo; echo \$? >$work/status; sleep 600")"
for _ in $(seq 100); do [ -e "$work/filled" ] && break; sleep 0.05; done
sleep 0.2

plain() { t capture-pane -p -t demo | head -25; }
mapfile -t before < <(plain)
colours_before=$(t capture-pane -p -e -t demo)

started=$(now_ms)
touch "$work/go"
until plain | sed -n 22p | grep -qF "Press any key to put the screen back"; do
  if [ $(($(now_ms) - started)) -gt 10000 ]; then
    fail "the prompt never showed"
    plain
    exit 1
  fi
  sleep 0.01
done
opened_ms=$(($(now_ms) - started))
sleep 0.2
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
for _ in $(seq 100); do [ -s "$work/status" ] && break; sleep 0.05; done
sleep 0.2
if [ ! -s "$work/status" ]; then
  fail "still running after the key"
else
  [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
fi
[ "$(t capture-pane -p -e -t demo)" = "$colours_before" ] || {
  fail "the screen is not as it was before"
  diff <(echo "$colours_before") <(t capture-pane -p -e -t demo) | head -10 | cat -v
}

echo "start until every window has opened, seen through tmux: ${opened_ms} ms"
[ $failures = 0 ] && echo "frames_demo: all checks passed"
exit $((failures > 0))
