# What the end-to-end suites share: the clock, waits on conditions, named
# checks that print ok or FAIL with what differed, and the suite's verdict.
# A suite that defines `screen` (the lines its terminal shows) gets wait_for.
FAILURES=0
WAIT_SECONDS=${WAIT_SECONDS:-10}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# within SECONDS COMMAND...: runs COMMAND until it succeeds; false when
# SECONDS pass first.
within() {
  local deadline=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.02
  done
}

fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    fail "$1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
  fi
}

# require FILE [HOW]: the suite cannot run without FILE; HOW says how to make it.
require() {
  [ -e "$1" ] && return
  echo "FAIL $1 is missing${2:+ ($2)}"
  exit 1
}

# require_tree FILE HOW: FILE comes from a build tree that HOW makes (such as
# `make dos`). Without it the suite is skipped with CTest's skip code, 77;
# with KT_SKIP_NOTHING set (make test, which builds every tree) it fails.
require_tree() {
  [ -e "$1" ] && return
  if [ -n "${KT_SKIP_NOTHING:-}" ]; then
    echo "FAIL $1 is missing ($2 makes it)"
    exit 1
  fi
  echo "SKIP $1 is missing: build it with $2 to run this suite"
  exit 77
}

end_suite() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# Waits until a line of the screen matches the extended regular expression,
# for at most WAIT_SECONDS.
wait_for() {
  local pattern=$1
  within "$WAIT_SECONDS" eval 'screen | grep -Eq -- "$pattern"' && return
  echo "timed out waiting for: $pattern"
  screen | sed 's/^/  | /'
  return 1
}
