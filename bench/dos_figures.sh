#!/usr/bin/env bash
# The dos programs' figures: the size of each .COM, and under DOSBox the time
# of a full-screen save and restore (SCRSAVE and SCRREST's copies, 2000 cells
# each way) with retrace waits and as block copies, against 2000 retrace waits.
#   bench/dos_screen_copy.sh [DOS_BUILD_DIR]   (default build/dos)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dos_build=$(cd "${1:-$root/build/dos}" && pwd)
source "$root/tests/dos/dosbox.sh"

readonly kSizeGoal=16384
readonly kMsPerTick=54.925  # the BIOS timer: 65536 / 1193182 s

for program in KORVEL TAMSEL; do
  size=$(stat -c %s "$dos_build/$program.COM")
  verdict="within the goal of $kSizeGoal"
  [ "$size" -le "$kSizeGoal" ] || verdict="OVER the goal of $kSizeGoal"
  printf '%s.COM  %6d bytes  (%s)\n' "$program" "$size" "$verdict"
done

drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$dos_build/SCRBENCH.COM" "$drive/"
printf '@ECHO OFF\nSCRBENCH > TIMES.TXT\n' | dos_lines >"$drive/RUN.BAT"
dosbox_run "$drive" svga_s3
[ -s "$drive/TIMES.TXT" ] || { echo "SCRBENCH wrote nothing" >&2; exit 1; }

echo "Under DOSBox (machine=svga_s3, cycles=max), the average of each:"
tr -d '\r' <"$drive/TIMES.TXT" | while read -r what ticks repetitions; do
  ms=$(awk -v t="$ticks" -v r="$repetitions" -v ms="$kMsPerTick" 'BEGIN { printf "%.2f", t * ms / r }')
  case $what in
    save_restore_synced) label="save + restore, one cell per retrace (direct flag 0)" ;;
    save_restore_direct) label="save + restore, block copies (direct flag 1)" ;;
    retrace_waits_2000) label="2000 retrace waits" ;;
    *) label=$what ;;
  esac
  printf '  %-55s %8s ms  (%s ticks / %s)\n' "$label" "$ms" "$ticks" "$repetitions"
done
