#!/usr/bin/env bash
# run.sh BUILD replay|SECONDS [TARGET...]: runs each fuzz target of the fuzz
# build tree BUILD (every one when none is named) from its committed corpus.
#   replay   what make test does, the same work every run: the committed
#            corpus, then a fixed number of mutations from a fixed seed, in
#            a scratch copy that is thrown away (nothing is added anywhere).
#   SECONDS  exploring (make fuzz): SECONDS of fuzzing from a random seed;
#            new inputs go to BUILD/fuzz-scratch (merge the useful ones into
#            the corpus with the target's -merge=1), crashes to
#            BUILD/fuzz-findings.
# Prints the executions of each target; fails when a target crashes, hangs,
# runs out of memory or a sanitizer reports.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
mode=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# Executions of a replay: about ten seconds a target under the sanitizers.
replay_runs() {
  case $1 in
    presenter) echo 3000 ;;
    command_line) echo 15000 ;;
    *) echo 200000 ;;
  esac
}
readonly kReplaySeed=20261213

mkdir -p "$build/fuzz-findings"
failed=()
for target in "${targets[@]}"; do
  log="$build/fuzz-findings/$target.log"
  limits=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-")
  status=0
  if [ "$mode" = replay ]; then
    scratch=$(mktemp -d)
    cp "$here/corpus/$target"/* "$scratch"/
    # Without address-space randomisation, as the same seed then gives the
    # same inputs (coverage of pointer-keyed code otherwise varies).
    setarch "$(uname -m)" -R "$build/bin/fuzz_$target" -seed=$kReplaySeed -reload=0 -runs="$(replay_runs "$target")" "${limits[@]}" "$scratch" \
      >"$log" 2>&1 || status=$?
    rm -rf "$scratch"
    what="replayed with seed $kReplaySeed"
  else
    scratch="$build/fuzz-scratch/$target"
    mkdir -p "$scratch"
    "$build/bin/fuzz_$target" -max_total_time="$mode" "${limits[@]}" "$scratch" "$here/corpus/$target" \
      >"$log" 2>&1 || status=$?
    what="in $mode s"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    printf '%-14s %10s executions %s (%s a second)\n' "$target" "${runs:-?}" "$what" "${speed:-?}"
  else
    printf '%-14s FAILED (status %d): see %s\n' "$target" "$status" "$log"
    excerpt=$(grep -E -A12 'ERROR:|runtime error|^presenter:' "$log" || true)
    if [ -n "$excerpt" ]; then head -30 <<<"$excerpt"; else tail -30 "$log"; fi
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
