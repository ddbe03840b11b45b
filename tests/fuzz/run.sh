#!/usr/bin/env bash
# run.sh BUILD SECONDS [TARGET...]: runs each fuzz target of the fuzz build
# tree BUILD (every one when none is named) for SECONDS from its committed
# corpus; prints the executions of each. New inputs go to BUILD/fuzz-scratch,
# crashes to BUILD/fuzz-findings. Fails when a target crashes, hangs, runs
# out of memory or a sanitizer reports.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$build/fuzz-findings"
failed=()
for target in "${targets[@]}"; do
  scratch="$build/fuzz-scratch/$target"
  log="$build/fuzz-findings/$target.log"
  mkdir -p "$scratch"
  status=0
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$target-" "$scratch" "$here/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    printf '%-14s %10s executions in %s s (%s a second)\n' "$target" "${runs:-?}" "$seconds" "${speed:-?}"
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
