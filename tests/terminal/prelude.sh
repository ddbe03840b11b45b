# Shared by the terminal suites: a private tmux server whose panes are 80 x 25
# terminals, a scratch folder, checks and their count, and waits on what the
# panes show or on files and processes, never fixed sleeps.
# A suite sources this file with the bin directory as its first argument.
set -euo pipefail
# What the programs show depends on the locale and NO_COLOR: the panes get a
# UTF-8 locale and colours unless a suite asks otherwise.
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE NO_COLOR

source "$(dirname "${BASH_SOURCE[0]}")/../suite_lib.sh"

BIN=$(cd "${1:?usage: $0 BIN_DIR}" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SOCKET=kt-$$
WORK=$(mktemp -d)
# Command lines typed into a pane read the same wherever the build is, so a
# checked line never depends on where a long path happened to wrap.
ln -s "$BIN/console_probe" "$WORK/probe"
PROBE=./probe

t() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$WORK" 2>/dev/null || { sleep 0.2; rm -rf "$WORK"; }
}
trap cleanup EXIT
# A session that keeps the server up while panes come and go.
t new-session -d -s keeper -x 80 -y 25 \; set -g status off

# --- A pane with a shell, typed into as a user would ------------------------------
PANE=none
PANES=0

# A fresh pane: a shell with prompt "$ " in $WORK, nothing else on the screen.
start_pane() {
  [ "$PANE" = none ] || t kill-session -t "$PANE"
  PANES=$((PANES + 1))
  PANE=shell$PANES
  t new-session -d -s "$PANE" -x 80 -y 25 -c "$WORK" \
    "env -i PATH=$PATH HOME=$WORK TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
  wait_for '^\$ ?$'
  send 'clear'
  wait_for '^\$ ?$'
}

# Types a command line and presses Enter.
send() {
  t send-keys -t "$PANE" -l "$1"
  t send-keys -t "$PANE" Enter
}

# Presses keys by tmux's names (Up, Escape, C-c...).
press() { t send-keys -t "$PANE" "$@"; }

screen() { t capture-pane -p -t "$PANE"; }
screen_with_colours() { t capture-pane -p -e -t "$PANE"; }
row() { screen | sed -n "${1}p"; }
pane() { t display -p -t "$PANE" "$1"; }

# Waits until row N of the screen reads TEXT exactly; false after 10 seconds.
wait_row() {
  local n=$1 text=$2
  within 10 eval '[[ "$(row "$n")" == "$text" ]]'
}

# Waits until the pane's shell has no child left running.
wait_idle() {
  local shell
  shell=$(pane '#{pane_pid}')
  within 10 eval '! ps -o pid= --ppid "$shell" | grep -q .' || { echo "still running"; return 1; }
}

# The pid of the program the pane's shell runs in the foreground.
foreground_pid() { ps -o pid= --ppid "$(pane '#{pane_pid}')" | tr -d ' ' | head -n 1; }

# The state of process PID as ps shows it (S, R, T...), empty once it is gone.
state_of() { ps -o stat= -p "$1" 2>/dev/null | tr -d ' '; }

# The modes of the pane's terminal, as stty shows them; in_raw_mode: whether a
# program has it in raw mode.
tty_modes() { stty -a -F "$(pane '#{pane_tty}')"; }
in_raw_mode() { tty_modes | grep -q -- '-icanon'; }

# session_pgrep SESSION ARGS...: pgrep among the processes whose terminal is
# that session's pane (other work on this machine runs the same programs).
session_pgrep() {
  local session=$1
  shift
  pgrep -t "$(t display -p -t "$session" '#{pane_tty}' | sed 's|^/dev/||')" "$@"
}
pane_pgrep() { session_pgrep "$PANE" "$@"; }

# shifted_clock HH:MM:SS: a TZ assignment under which the local time of day
# reads HH:MM:SS now and runs on from there, so a suite never waits for a time
# of day (a time zone rather than a preloaded clock library, which the
# sanitizer runtimes do not tolerate).
shifted_clock() {
  local h m s want now offset
  IFS=: read -r h m s <<<"$1"
  want=$((10#$h * 3600 + 10#$m * 60 + 10#$s))
  now=$(($(date -u +%s) % 86400))
  offset=$(((now - want + 86400) % 86400))
  printf 'TZ=KTZ+%02d:%02d:%02d' $((offset / 3600)) $((offset % 3600 / 60)) $((offset % 60))
}

# --- Panes that run one program as their own command -------------------------------
# launch NAME COMMAND: a session NAME whose pane runs the shell command line
# COMMAND; its exit status lands in $WORK/NAME.status and the pane stays as
# the command left it.
launch() {
  t new-session -d -s "$1" -x 80 -y 25 -c "$WORK" \
    "env TERM=xterm-256color LANG=C.UTF-8 bash -c $(printf '%q' "$2; echo \$? >$WORK/$1.status; sleep 600")"
}

# wait_exit NAME STATUS [SECONDS]: waits for the command of pane NAME to end
# (10 seconds unless told) and checks its exit status.
wait_exit() {
  local name=$1 file=$WORK/$1.status
  if ! within "${3:-10}" test -s "$file"; then
    fail "$name: still running"
    t capture-pane -p -t "$name"
    return 1
  fi
  [ "$(cat "$file")" = "$2" ] || fail "$name: exit status $(cat "$file"), expected $2"
}

# pane_row NAME N: row N (1-based) of pane NAME, trailing blanks removed.
pane_row() { t capture-pane -p -t "$1" | sed -n "${2}p" | sed 's/ *$//'; }

# wait_pane_row NAME N TEXT: until row N of pane NAME contains TEXT.
wait_pane_row() {
  local name=$1 n=$2 text=$3
  within 10 eval 't capture-pane -p -t "$name" | sed -n "${n}p" | grep -qF -- "$text"' && return
  fail "$1: row $2 never showed '$3'"
  t capture-pane -p -t "$1"
  return 1
}

# quiet FILE: waits until FILE has stopped growing (what a program sends has
# all arrived), for at most 5 seconds.
quiet() {
  local file=$1 size=-1 now
  within 5 eval 'now=$(stat -c %s "$file"); [ "$now" = "$size" ] || { size=$now; sleep 0.05; false; }'
}

# --- Screens as cells -----------------------------------------------------------
# cells_of NAME: 25 lines, one a row, of 80 cells "char/fg/bg/attrs" separated
# by \x1f; colours are SGR numbers (0-7, 8-15 bright, or d for the default),
# attrs the letters b (bold), u (underline), k (blink) and r (reverse); the
# foreground of a blank, which does not show, is "-". Characters of the
# line-drawing set (which tmux shows between SO and SI) are the Unicode
# characters they draw. (tmux sends only the changes of colour, from one line
# to the next too.)
cells_of() {
  local line fg=d bg=d attrs=""
  t capture-pane -p -e -N -t "$1" | head -25 | while IFS= read -r line; do
    local out="" i=0 n=0 ch drawing=0
    while [ $i -lt ${#line} ]; do
      ch=${line:i:1}
      case $ch in
        $'\x0e') drawing=1 i=$((i + 1)) && continue ;;
        $'\x0f') drawing=0 i=$((i + 1)) && continue ;;
      esac
      if [ "$ch" = $'\e' ] && [ "${line:i+1:1}" = "[" ]; then
        local rest=${line:i+2} params
        params=${rest%%m*}
        i=$((i + 3 + ${#params}))
        local -a p
        IFS=';' read -ra p <<<"${params:-0}"
        local k=0
        while [ $k -lt ${#p[@]} ]; do
          local v=$((10#${p[k]:-0}))
          case $v in
            0) fg=d bg=d attrs="" ;;
            1) attrs+=b ;; 4) attrs+=u ;; 5) attrs+=k ;; 7) attrs+=r ;;
            22) attrs=${attrs//b/} ;; 24) attrs=${attrs//u/} ;; 25) attrs=${attrs//k/} ;; 27) attrs=${attrs//r/} ;;
            3[0-7]) fg=$((v - 30)) ;; 9[0-7]) fg=$((v - 82)) ;; 39) fg=d ;;
            4[0-7]) bg=$((v - 40)) ;; 10[0-7]) bg=$((v - 92)) ;; 49) bg=d ;;
            38 | 48)
              local c=${p[k + 2]:-0}
              [ "${p[k + 1]:-}" = 2 ] && c="rgb${p[k + 2]},${p[k + 3]},${p[k + 4]}" && k=$((k + 2))
              [ $v = 38 ] && fg=$c || bg=$c
              k=$((k + 2)) ;;
          esac
          k=$((k + 1))
        done
        continue
      fi
      ((drawing == 0)) || ch=${LINE_DRAWING[$ch]:-$ch}
      if [ "$ch" = " " ]; then
        out+=" /-/$bg/$attrs"$'\x1f'  # a blank shows its background only
      else
        out+="$ch/$fg/$bg/$attrs"$'\x1f'
      fi
      n=$((n + 1))
      i=$((i + 1))
    done
    while [ $n -lt 80 ]; do
      out+=" /-/d/"$'\x1f'
      n=$((n + 1))
    done
    printf '%s\n' "$out"
  done
}

# What the characters of the DEC line-drawing set draw.
declare -A LINE_DRAWING=([j]=┘ [k]=┐ [l]=┌ [m]=└ [n]=┼ [q]=─ [t]=├ [u]=┤ [v]=┴ [w]=┬ [x]=│ [a]=▒ [0]=█)

# paint SCREEN_VAR ROW COL TEXT FG BG [ATTRS]: TEXT over the cells from (ROW,
# COL), 1-based.
paint() {
  local -n rows=$1
  local row=$2 col=$3 text=$4 fg=$5 bg=$6 attrs=${7:-}
  local -a cells
  IFS=$'\x1f' read -ra cells <<<"${rows[row - 1]}"
  local i
  local ch
  for ((i = 0; i < ${#text}; i++)); do
    ch=${text:i:1}
    [ "$ch" = " " ] && cells[col - 1 + i]=" /-/$bg/$attrs" || cells[col - 1 + i]="$ch/$fg/$bg/$attrs"
  done
  local out="" cell
  for cell in "${cells[@]}"; do out+="$cell"$'\x1f'; done
  rows[row - 1]=$out
}

# matches NAME EXPECTED_VAR: whether the pane equals the screen in EXPECTED_VAR.
matches() {
  local -n wanted=$2
  local -a now
  mapfile -t now < <(cells_of "$1")
  [ "${now[*]}" = "${wanted[*]}" ]
}

# same NAME WHAT EXPECTED_VAR: the pane comes to equal the screen in
# EXPECTED_VAR within 5 seconds; else the first cell that differs fails.
same() {
  local name=$1 what=$2
  within 5 matches "$name" "$3" && return
  local -n want=$3
  local -a got
  mapfile -t got < <(cells_of "$name")
  local r
  for r in $(seq 0 24); do
    [ "${got[r]}" = "${want[r]}" ] && continue
    local -a g w
    IFS=$'\x1f' read -ra g <<<"${got[r]}"
    IFS=$'\x1f' read -ra w <<<"${want[r]}"
    local c=0
    while [ $c -lt 79 ] && [ "${g[c]}" = "${w[c]}" ]; do c=$((c + 1)); done
    fail "$name: $what: row $((r + 1)) column $((c + 1)) is '${g[c]}', expected '${w[c]}'"
    t capture-pane -p -t "$name"
    return
  done
}
