# Shared by the suites that run a program in panes of their own: a private
# tmux server, a scratch folder, the count of failures. A suite sets `sock` to
# its name first, then sources this file.
set -euo pipefail
export LANG=C.UTF-8

sock=${sock:?}-$$
work=$(mktemp -d)
t() { tmux -L "$sock" "$@"; }
cleanup() {
  t kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# require PROGRAM: fails the suite when the program is not built.
require() {
  if [ ! -x "$1" ]; then
    echo "FAIL: $1 is not built"
    exit 1
  fi
}
