# Shared by the wine suite: one wine prefix for the whole run, the folder the
# programs run in, tmux panes whose own command is wine (so the console is the
# pane), waits on conditions; checks and wait_for from tests/suite_lib.sh.
# Sourced with the windows build directory as $1.
set -euo pipefail
WAIT_SECONDS=30  # wine is slow to start
source "$(dirname "${BASH_SOURCE[0]}")/../suite_lib.sh"

require_tree "${1:?usage: $0 WIN_BUILD_DIR SIM_CELLS}/korvel.exe" "make win"
WIN=$(cd "$1" && pwd)
WORK=$(mktemp -d)
C=$WORK/c  # the programs, batch files and what they leave behind
mkdir -p "$C"
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all LANG=C.UTF-8
unset DISPLAY
SOCKET=kt-wine-$$
PANES=0
printf 'set -g status off\n' >"$WORK/tmux.conf"

tmx() { tmux -L "$SOCKET" -f "$WORK/tmux.conf" "$@"; }

cleanup() {
  tmx kill-server 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
  rm -rf "$WORK" 2>/dev/null || { sleep 1; rm -rf "$WORK"; }
}
trap cleanup EXIT

# Creates the prefix (the first start of wine takes several seconds).
start_wine() {
  command -v wine >/dev/null || { echo "FAIL: wine is not installed (tools/install-deps windows)"; exit 1; }
  (cd "$C" && wine cmd /c echo wine ready </dev/null >/dev/null 2>&1)
}

# run_pane [NAME=VALUE...] PROGRAM [ARGUMENT...]: a fresh pane (80 x 25, or
# $PANE_COLUMNS x $PANE_ROWS) whose own command is wine running the program in
# $C, with the environment settings given; the pane stays after it ends.
run_pane() {
  local settings=()
  while [[ "$1" == *=* ]]; do settings+=("$1"); shift; done
  tmx kill-server 2>/dev/null || true
  PANES=$((PANES + 1))
  SOCKET=kt-wine-$$-$PANES  # a server of its own: the old one may still be going
  tmx new-session -d -x "${PANE_COLUMNS:-80}" -y "${PANE_ROWS:-25}" -c "$C" \
    "env -u DISPLAY WINEPREFIX=$WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8 ${settings[*]} wine $*; sleep 600"
}

press() { tmx send-keys "$@"; }
screen() { tmx capture-pane -p; }
row() { screen | sed -n "${1}p"; }

# Waits until the file exists.
wait_file() {
  local deadline=$((SECONDS + 60))
  until [ -e "$1" ]; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for $1"
      screen | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}

# What the programs print, times as hh:mm:ss.
banner=("Tamsel v1.0   Delayed Execution Program" "Runs a command at a given time of day." "Current Time: hh:mm:ss")
tamsel_usage=("" "Usage: TAMSEL hh:mm Filename[.Ext]" "" " Where hh:mm are hours and minutes 24 hour format."
  " Example 3:15 pm would be entered as 15:15." "" "FileName[.Ext] is the file to execute at the specified time."
  "Only executable type files are allowed (.BAT, .EXE, and .COM).")
korvel_usage=("" "Korvel v1.0   Pop-up Menu Program" "Usage: Korvel  Row, Col, Selection(s)... [/T<title> /R /C]" ""
  " Selection(s) - This is a list of menu selections" "    separated by spaces that will appear in the menu."
  " Row - The row of the upper left corner of the menu." " Col - The column of the upper left corner of the menu."
  " /T<title> - the optional title for the menu" " /R - Restore the original screen on exit."
  " /C - Clear screen before displaying menu.")
