#!/usr/bin/env bash
# How often the Windows programs wake while they wait, under wine: korvel.exe
# waiting for a key and tamsel.exe in its hour phase (in a time zone where
# it is 12 o'clock, a target of 14:00), each started from a batch file and
# typed at cmd's prompt, in a console of their own (a tmux pane). A wake-up
# is a voluntary context switch of the program's process, all its threads;
# under wine each console call is a round trip through wineserver to the
# console's host, so tamsel's clock line every 10 seconds costs about 30.
#   bench/wine_wakeups.sh [WIN_BUILD_DIR]   (default build/win; SECONDS_EACH=20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:-$root/build/win}" && pwd)
seconds=${SECONDS_EACH:-20}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=C.UTF-8
unset DISPLAY
socket=kt-wakeups-$$
runs=0
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$win/korvel.exe" "$win/tamsel.exe" "$work/"
(cd "$work" && wine cmd /c echo >/dev/null 2>&1 </dev/null)

offset=$((12 - 10#$(date -u +%H)))
zone=Etc/GMT
((offset > 0)) && zone=Etc/GMT-$offset
((offset < 0)) && zone=Etc/GMT+$((-offset))

# The process of PROGRAM (korvel, tamsel) in this bench's prefix.
program_pid() {
  local pid
  for pid in $(pgrep -x "$1" || true); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "$pid"; return; }
  done
  return 1
}

# Voluntary context switches of every thread of PID.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

# measure HOW PROGRAM ARGUMENTS...: a fresh pane with cmd, the program
# started HOW (batch or prompt); once it is waiting, its wake-ups over the
# measuring time.
measure() {
  local how=$1 program=$2
  shift 2
  tmx kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket=kt-wakeups-$$-$runs  # a server of its own: the last one may still be going
  printf '@echo off\r\n%s %s\r\n' "$program" "$*" >"$work/wait.bat"
  local command="cmd /c wait.bat"
  [ "$how" = prompt ] && command=cmd
  tmx new-session -d -x 80 -y 25 -c "$work" \
    "env -u DISPLAY WINEPREFIX=$WINEPREFIX WINEDEBUG=-all LANG=C.UTF-8 TZ=$zone wine $command; sleep 600"
  if [ "$how" = prompt ]; then
    until tmx capture-pane -p | grep -q '>$'; do sleep 0.1; done
    tmx send-keys -l "$program $*"
    tmx send-keys Enter
  fi
  local pid=
  until pid=$(program_pid "$program"); do sleep 0.1; done
  sleep 2  # past the start and the first screen
  local before
  before=$(switches "$pid")
  sleep "$seconds"
  local woke=$(($(switches "$pid") - before))
  local where="from a batch file"
  [ "$how" = prompt ] && where="typed at the prompt"
  printf '  %-7s %-20s %6d wake-ups in %d s  (%s a second)\n' "$program" "$where" "$woke" "$seconds" \
    "$(awk -v w="$woke" -v s="$seconds" 'BEGIN { printf "%.1f", w / s }')"
}

echo "Wake-ups while waiting, under wine ($(wine --version)), $seconds s each:"
for how in batch prompt; do
  measure "$how" korvel 10 5 red green blue
  measure "$how" tamsel 14:00 nothing.bat
done
