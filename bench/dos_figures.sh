#!/usr/bin/env bash
# The dos programs' figures: the size of each .COM; the memory TAMSEL keeps
# while its command runs; and under DOSBox the time of a full-screen save and
# restore (SCRSAVE and SCRREST's copies, 2000 cells each way) with retrace
# waits and as block copies, against 2000 retrace waits.
#   bench/dos_figures.sh [DOS_BUILD_DIR]   (default build/dos)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dos_build=$(cd "${1:-$root/build/dos}" && pwd)
source "$root/tests/dos/dosbox.sh"

readonly kSizeGoal=16384
readonly kMemoryGoal=16384
readonly kMsPerTick=54.925  # the BIOS timer: 65536 / 1193182 s

verdict() {  # verdict VALUE GOAL
  if [ "$1" -le "$2" ]; then echo "within the goal of $2"; else echo "OVER the goal of $2"; fi
}

for program in KORVEL TAMSEL; do
  size=$(stat -c %s "$dos_build/$program.COM")
  printf '%s.COM  %6d bytes  (%s)\n' "$program" "$size" "$(verdict "$size" "$kSizeGoal")"
done

drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$dos_build/SCRBENCH.COM" "$dos_build/MEMFREE.COM" "$dos_build/TAMSEL.COM" "$drive/"
# The largest free block inside an interpreter started alone and inside the
# one TAMSEL starts: the difference is what TAMSEL keeps (its program's
# block, its environment and their two control blocks).
printf '@ECHO OFF\nCOMMAND /C MEMFREE > ALONE.TXT\nTAMSEL 00:00 MEMFREE > INSIDE.TXT\nSCRBENCH > TIMES.TXT\n' |
  dos_lines >"$drive/RUN.BAT"
dosbox_run "$drive" svga_s3
[ -s "$drive/TIMES.TXT" ] || { echo "SCRBENCH wrote nothing" >&2; exit 1; }

free_paragraphs() { tr -d '\r' <"$drive/$1" | sed -n 's/^MEMFREE //p'; }
alone=$(free_paragraphs ALONE.TXT)
inside=$(free_paragraphs INSIDE.TXT)
[ -n "$alone" ] && [ -n "$inside" ] || { echo "MEMFREE wrote nothing" >&2; exit 1; }
kept=$(( (alone - inside) * 16 ))
block=$(( 0x$(nm "$dos_build/machine/dos/TAMSEL.elf" | awk '$3 == "__paragraphs" {print $1}') * 16 ))
printf 'TAMSEL keeps %d bytes (%.1f KB) while its command runs (%s); its program block %d\n' \
  "$kept" "$(awk -v b="$kept" 'BEGIN { print b / 1024 }')" "$(verdict "$kept" "$kMemoryGoal")" "$block"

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
