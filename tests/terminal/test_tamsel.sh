#!/usr/bin/env bash
# tamsel in a real terminal (tmux, 80 x 25): the usage screen and the error
# line under the banner, the hour phase's clock and a key that ends its pause,
# a target reached at once and one reached a few seconds after the start. Checks the rows a user sees, the command's output,
# that the command ran once and when, the completion line and exit status 0.
# Targets are taken from the current time; the suite waits for a suitable
# second of the minute first, so it takes up to about a minute and a half.

bin=${1:?usage: test_tamsel.sh BIN_DIR}
tamsel=$bin/tamsel
sock=tamsel
source "$(dirname "$0")/suite.sh"
require "$tamsel"

# The command: a script whose name keeps its mixed case; it prints a marker
# with a line typed during the wait, if any, and notes the time of each run.
runner=$work/Run-Me.sh
cat >"$runner" <<EOF
#!/bin/bash
date +%s.%N >>"$work/runs"
IFS= read -r -t 0.3 typed || true
echo "tamsel-marker ran\${typed:+ after \$typed}"
EOF
chmod +x "$runner"

t -f /dev/null new-session -d -s idle -x 80 -y 25 \; set -g status off

# start NAME ARGS...: tamsel with ARGS in a fresh pane, no COMSPEC (so /bin/sh);
# its exit status lands in $work/NAME.status and the pane stays as it left it.
start() {
  local name=$1
  shift
  rm -f "$work/runs"
  t new-session -d -s "$name" -x 80 -y 25 \
    "env -u COMSPEC TERM=xterm-256color LANG=C.UTF-8 $(printf '%q ' "$tamsel" "$@");
     echo \$? >$work/$name.status; sleep 600"
}

# finish NAME SECONDS: waits for tamsel to end; checks exit status 0.
finish() {
  local name=$1 tries=$(($2 * 10))
  while [ ! -s "$work/$name.status" ] && [ $tries -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  if [ ! -s "$work/$name.status" ]; then
    fail "$name: still running after $2 s"
    t capture-pane -p -t "$name"
    return 1
  fi
  sleep 0.2  # the last frame
  [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: exit status $(cat "$work/$name.status")"
}

# row NAME N: row N (1-based) of the pane, trailing blanks removed.
row() { t capture-pane -p -t "$1" | sed -n "${2}p" | sed 's/ *$//'; }

# expect_rows NAME FIRST LINE...: rows FIRST, FIRST+1... match the extended
# regular expressions LINE... whole.
expect_rows() {
  local name=$1 n=$2
  shift 2
  local line
  for line in "$@"; do
    local got
    got=$(row "$name" "$n")
    if ! [[ $got =~ ^${line}$ ]]; then
      fail "$name: row $n is '$got', expected /$line/"
      t capture-pane -p -t "$name"
      return
    fi
    n=$((n + 1))
  done
}

runs() { [ -f "$work/runs" ] && wc -l <"$work/runs" || echo 0; }

# Seconds of the day a clock text hh:mm:ss stands for, and the same now.
seconds_of() { echo $((10#${1:0:2} * 3600 + 10#${1:3:2} * 60 + 10#${1:6:2})); }
seconds_now() { seconds_of "$(date +%H:%M:%S)"; }

# wait_for_second LOW HIGH: until the second of the minute is in LOW..HIGH,
# in a minute other than :59 (whose next minute is the next hour).
wait_for_second() {
  while :; do
    local s m
    s=$((10#$(date +%S)))
    m=$((10#$(date +%M)))
    [ "$s" -ge "$1" ] && [ "$s" -le "$2" ] && [ "$m" -ne 59 ] && return
    sleep 0.2
  done
}

clock='[0-9]{2}:[0-9]{2}:[0-9]{2}'
banner=('Tamsel v1\.0   Delayed Execution Program' 'Runs a command at a given time of day\.' "Current Time: $clock")

# --- Usage screen and error line: the banner, then the lines, exit 0 ---------
start usage
finish usage 10
expect_rows usage 1 "${banner[@]}" '' 'Usage: TAMSEL hh:mm Filename\[\.Ext\]' '' \
  ' Where hh:mm are hours and minutes 24 hour format\.' ' Example 3:15 pm would be entered as 15:15\.' '' \
  'FileName\[\.Ext\] is the file to execute at the specified time\.' \
  'Only executable type files are allowed \(\.BAT, \.EXE, and \.COM\)\.' ''

start error 24:00 "$runner"
finish error 10
expect_rows error 1 "${banner[@]}" ' -Error- Invalid Time Format' ''
[ "$(runs)" = 0 ] || fail "error: the command ran"

# --- The hour phase: the clock on row 2, shown again at once on a key ---------
hour=$((10#$(date +%H)))
if [ "$hour" -lt 23 ]; then  # at 23:xx every target hour has come
  start hour "$(printf '%02d:00' $((hour + 1)))" "$runner"
  sleep 1.5
  for key in 1 2; do
    shown=$(row hour 2)
    expect_rows hour 1 '          Standby\.\.\.' "$clock" ''
    drift=$(($(seconds_now) - $(seconds_of "$shown")))
    [ "$drift" -ge -1 ] && [ "$drift" -le 2 ] || fail "hour: row 2 shows $shown at $(date +%T)"
    [ $key = 2 ] || { sleep 3; t send-keys -t hour Space; sleep 0.5; }
  done
  t kill-session -t hour
fi

# --- A target reached at once: this very minute ------------------------------
wait_for_second 0 49
target=$(date +%H:%M)
start now "$target" "$runner"
finish now 10
expect_rows now 1 "$target:[0-9]{2}  Standby\.\.\." 'tamsel-marker ran' 'Tamsel V1\.0  Execution Complete\.' ''
[ "$(runs)" = 1 ] || fail "now: the command ran $(runs) times"

# --- A target a few seconds away: the next minute ----------------------------
wait_for_second 52 55
now=$(date +%s)
target=$(date -d "@$((now + 60))" +%H:%M)
target_epoch=$(((now / 60 + 1) * 60))
start soon "$target" "$runner"
sleep 1.5
for pass in 1 2; do
  # The clock on row 1 follows the time; row 2 stays empty; nothing ran yet.
  shown=$(row soon 1)
  expect_rows soon 1 "$clock  Standby\.\.\." ''
  drift=$(($(seconds_now) - $(seconds_of "$shown")))
  [ "$drift" -ge -1 ] && [ "$drift" -le 1 ] || fail "soon: row 1 shows $shown at $(date +%T)"
  [ "$(runs)" = 0 ] || fail "soon: the command ran before $target"
  [ $pass = 2 ] || sleep 2
done
# A line typed during the wait is not read by tamsel: it stays for the command.
t send-keys -t soon -l typed-ahead
t send-keys -t soon Enter
finish soon 20
expect_rows soon 1 "$target:00  Standby\.\.\." 'tamsel-marker ran after typed-ahead' 'Tamsel V1\.0  Execution Complete\.' ''
[ "$(runs)" = 1 ] || fail "soon: the command ran $(runs) times"
ran_at=$(cut -d. -f1 "$work/runs")
[ "$ran_at" -ge $((target_epoch - 1)) ] && [ "$ran_at" -le $((target_epoch + 1)) ] ||
  fail "soon: ran at $(date -d "@$ran_at" +%T), target $target"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "tamsel terminal suite: all passed"
