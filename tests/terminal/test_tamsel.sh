#!/usr/bin/env bash
# tamsel in a real terminal (tmux, 80 x 25): the usage screen and the error
# line under the banner, the hour phase's clock and a key that ends its pause,
# a target reached at once and one reached a few seconds after the start.
# Checks the rows a user sees, the command's output, that the command ran once
# and when, the completion line and exit status 0. The clock is shifted with
# a time zone, so the suite never waits for a time of day.
source "$(dirname "$0")/prelude.sh"
tamsel=$BIN/tamsel
require "$tamsel"

# The command: a script whose name keeps its mixed case; it prints a marker
# with a line typed during the wait, if any, and notes the (shifted) time of
# each run.
runner=$WORK/Run-Me.sh
cat >"$runner" <<EOF
#!/bin/bash
date +%H:%M:%S >>"$WORK/runs"
IFS= read -r -t 0.3 typed || true
echo "tamsel-marker ran\${typed:+ after \$typed}"
EOF
chmod +x "$runner"

# start NAME CLOCK ARGS...: tamsel with ARGS in a fresh pane, no COMSPEC (so
# /bin/sh), the clock starting at CLOCK (hh:mm:ss) and running on from there.
start() {
  local name=$1 clock=$2
  shift 2
  rm -f "$WORK/runs"
  launch "$name" "env -u COMSPEC $(shifted_clock "$clock") $(printf '%q ' "$tamsel" "$@")"
}

# expect_rows NAME FIRST LINE...: rows FIRST, FIRST+1... match the extended
# regular expressions LINE... whole.
expect_rows() {
  local name=$1 n=$2
  shift 2
  local line got
  for line in "$@"; do
    got=$(pane_row "$name" "$n")
    if ! [[ $got =~ ^${line}$ ]]; then
      fail "$name: row $n is '$got', expected /$line/"
      t capture-pane -p -t "$name"
      return
    fi
    n=$((n + 1))
  done
}

runs() { [ -f "$WORK/runs" ] && paste -sd ' ' "$WORK/runs" || echo none; }

clock='[0-9]{2}:[0-9]{2}:[0-9]{2}'
banner=('Tamsel v1\.0   Delayed Execution Program' 'Runs a command at a given time of day\.' "Current Time: $clock")

# --- Usage screen and error line: the banner, then the lines, exit 0 ---------
start usage 09:00:00
wait_exit usage 0
expect_rows usage 1 "${banner[@]}" '' 'Usage: TAMSEL hh:mm Filename\[\.Ext\]' '' \
  ' Where hh:mm are hours and minutes 24 hour format\.' ' Example 3:15 pm would be entered as 15:15\.' '' \
  'FileName\[\.Ext\] is the file to execute at the specified time\.' \
  'Only executable type files are allowed \(\.BAT, \.EXE, and \.COM\)\.' ''

start error 09:00:00 24:00 "$runner"
wait_exit error 0
expect_rows error 1 "${banner[@]}" ' -Error- Invalid Time Format' ''
[ "$(runs)" = none ] || fail "error: the command ran"

# --- The hour phase: the clock on row 2, shown again at once on a key ---------
start hour 10:59:30 11:00 "$runner"
wait_pane_row hour 2 "10:59:3"
expect_rows hour 1 '          Standby\.\.\.' '10:59:3[0-2]' ''
# Row 2 shows once the pause has begun (the screen is brought up to date when
# the program starts waiting), so the key comes during the pause; it comes
# once the clock has moved on, so that the clock shown again differs.
first=$(pane_row hour 2)
shown_at=$(now_ms)
within 3 eval '(($(now_ms) - shown_at > 1100))'
t send-keys -t hour Space
within 3 eval '[ "$(pane_row hour 2)" != "$first" ]' || fail "hour: a key did not end the pause ($first still shown)"
expect_rows hour 1 '          Standby\.\.\.' '10:59:3[0-5]' ''
[ "$(runs)" = none ] || fail "hour: the command ran before its hour"
t kill-session -t hour

# --- A target reached at once -------------------------------------------------
start now 14:20:10 14:20 "$runner"
wait_exit now 0
expect_rows now 1 "14:20:1[0-2]  Standby\.\.\." 'tamsel-marker ran' 'Tamsel V1\.0  Execution Complete\.' ''
check "now: the command ran once, at once" 14:20:1 "$(runs | cut -c1-7)"

# --- A target a few seconds away: the next minute ----------------------------
start soon 14:20:57 14:21 "$runner"
wait_pane_row soon 1 "14:20:5"
# The clock on row 1 follows the time; row 2 stays empty; nothing ran yet.
expect_rows soon 1 "14:20:5[7-9]  Standby\.\.\." ''
[ "$(runs)" = none ] || fail "soon: the command ran before 14:21"
# A line typed during the wait is not read by tamsel: it stays for the command.
t send-keys -t soon -l typed-ahead
t send-keys -t soon Enter
wait_exit soon 0 10
expect_rows soon 1 "14:21:00  Standby\.\.\." 'tamsel-marker ran after typed-ahead' 'Tamsel V1\.0  Execution Complete\.' ''
# The clock text rounds to the nearest second: 14:21:00 from 14:20:59.50 on.
[[ "$(runs)" =~ ^14:(20:59|21:00)$ ]] || fail "soon: the command ran at $(runs), not once at 14:21:00"

end_suite
