# What the end-to-end suites share: named checks, each printing ok or FAIL
# with what differed; finish, the suite's verdict; wait_for, a wait on what
# the suite's `screen` function shows.
FAILURES=0
WAIT_SECONDS=${WAIT_SECONDS:-10}

check() {  # check NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    FAILURES=$((FAILURES + 1))
  fi
}

finish() {
  if ((FAILURES > 0)); then
    echo "$FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# Waits until a line of the screen matches the extended regular expression,
# for at most WAIT_SECONDS.
wait_for() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until screen | grep -Eq -- "$1"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $1"
      screen | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}
