#!/usr/bin/env bash
# The programs as users install them: `make install` into a fresh prefix, and
# the Debian package installed with dpkg -i and removed with dpkg -r (into a
# scratch root with a dpkg database of its own, so the system is not touched;
# it lists the package's dependencies as this system has them installed).
# Each time both programs run from where they landed, stripped, and man -l
# renders both pages without a warning.
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
  echo "FAIL $*"
  FAILURES=$((FAILURES + 1))
}

# check_tree DIR: bin/ and share/man/man1/ under DIR hold working programs
# and pages, share/doc/korvel-tamsel/ the license. TERM=dumb keeps the programs off any terminal the test runs in.
check_tree() {
  local dir=$1 program page out status
  for program in korvel tamsel; do
    [ -x "$dir/bin/$program" ] || { fail "$dir/bin/$program is missing"; continue; }
    nm "$dir/bin/$program" 2>&1 | grep -q 'no symbols' || fail "$program is not stripped"
    page=$dir/share/man/man1/$program.1.gz
    out=$(MANWIDTH=80 man --warnings -P cat -l "$page" 2>"$WORK/man.err") || fail "man -l $page failed"
    [[ $(head -n 1 <<<"$out") == "${program^^}(1)"* ]] || fail "man -l $page: no ${program^^}(1) heading"
    [[ $out == *NAME*SYNOPSIS*DESCRIPTION* ]] || fail "man -l $page: sections missing"
    [ ! -s "$WORK/man.err" ] || fail "man -l $page: $(cat "$WORK/man.err")"
  done
  cmp -s "$dir/share/doc/korvel-tamsel/copyright" "$(dirname "$0")/../../LICENSE" ||
    fail "$dir/share/doc/korvel-tamsel/copyright is not the license"
  status=0
  printf 'x\r' | TERM=dumb "$dir/bin/korvel" 10 5 yes no >/dev/null || status=$?
  [ "$status" = 1 ] || fail "$dir/bin/korvel: exit status $status for CR, expected 1"
  out=$(TERM=dumb "$dir/bin/tamsel" </dev/null) || fail "$dir/bin/tamsel: exit status $?"
  [[ $out == *"Usage: TAMSEL hh:mm"* ]] || fail "$dir/bin/tamsel: no usage screen"
  echo "ok   $dir"
}

# --- make install into a temporary prefix ------------------------------------
cmake --install "$BUILD" --prefix "$WORK/prefix" --strip >/dev/null
check_tree "$WORK/prefix"

# --- the Debian package: dpkg -i, run, dpkg -r --------------------------------
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb" >"$WORK/cpack.log" 2>&1 || cat "$WORK/cpack.log"
deb=$(echo "$WORK"/deb/*.deb)
[ -f "$deb" ] || { fail "cpack made no .deb"; exit 1; }
root=$WORK/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
for dependency in $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g'); do
  dpkg-query -s "$dependency" >>"$admin/status"
  echo >>"$admin/status"
  touch "$admin/info/$(dpkg-query -W -f='${binary:Package}' "$dependency").list"
done
scratch_dpkg() { PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --log=/dev/null "$@"; }
scratch_dpkg -i "$deb" >/dev/null || fail "dpkg -i $(basename "$deb")"
check_tree "$root/usr"
scratch_dpkg -r korvel-tamsel >/dev/null || fail "dpkg -r korvel-tamsel"
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
if scratch_dpkg -s korvel-tamsel 2>/dev/null | grep -q '^Status: install ok installed'; then
  fail "korvel-tamsel is still installed"
fi
echo "ok   $(basename "$deb") installed, run and removed"

if ((FAILURES > 0)); then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all checks passed"
