#!/usr/bin/env bash
# The dos machine under DOSBox: real batch files run KORVEL.COM and TAMSEL.COM
# under DOSBox's own command interpreter, branch on their exit status with IF
# ERRORLEVEL and write what they saw to files. One DOSBox start runs all the
# cases of an adapter (colour, then monochrome). The cases of cases.txt run on
# the sim machine too, and the screens must be the same cell for cell.
#   suite.sh DOS_BUILD_DIR SIM_CASE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../suite_lib.sh"
require_tree "${1:?the dos build directory}/KORVEL.COM" "make dos"
dos_build=$(cd "$1" && pwd)
sim_case=${2:?the sim_case tool}
source "$here/dosbox.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/c
mkdir -p "$drive"
cp "$dos_build"/*.COM "$drive"/


# Paragraphs that DOSBox's COMMAND.COM needs at the most, its environment included.
readonly kInterpreterRoom=200
# A .COM's first stack word lies 2 bytes below the top of its memory, so the
# top must lie one paragraph above the stack the program measured for itself.
readonly kStackWordRoom=1
# Paragraphs too few for a program to start with.
readonly kTooShort=64

# Scan code and character of the keys the cases use, as KEYS takes them.
declare -A key_code=(
  [UP]=4800 [DOWN]=5000 [GREYUP]=48E0 [ENTER]=1C0D [ESC]=011B [F1]=3B00 [A]=1E61 [SPACE]=3920)
key_codes() { local codes=() k; for k in ${1//,/ }; do codes+=("${key_code[$k]}"); done; echo "${codes[*]}"; }

# The BIOS tick count at which DOS reads hh:mm:ss.10 (DOSBox turns ticks into
# hundredths as ticks * 5 * 65536 / 59659).
ticks_at() {
  local h=${1%%:*} rest=${1#*:}
  local m=${rest%%:*} s=${rest#*:}
  local hundredths=$(( ((10#$h * 60 + 10#$m) * 60 + 10#$s) * 100 + 10 ))
  echo $(( (hundredths * 59659 + 327679) / 327680 ))
}

# STATUS.BAT FILE: writes the exit status of the program before to FILE.
{
  echo "@ECHO OFF"
  for n in 9 8 7 6 5 4 3 2 1; do echo "IF ERRORLEVEL $n GOTO S$n"; done
  echo "ECHO 0>%1"
  echo "GOTO END"
  for n in 1 2 3 4 5 6 7 8 9; do printf ':S%s\nECHO %s>%%1\nGOTO END\n' "$n" "$n"; done
  echo ":END"
} | dos_lines >"$drive/STATUS.BAT"

# The batch lines of the table's cases for one adapter.
table_cases() {
  grep -v '^#' "$here/cases.txt" | while read -r name adapter clock keys stdin status command; do
    [ "$adapter" = "$1" ] || continue
    [ "$clock" = - ] || echo "SETTICKS $(ticks_at "$clock")"
    echo "SCRDUMP $name.BEF"
    [ "$keys" = - ] || echo "KEYS $(key_codes "$keys")"
    if [ "$stdin" = - ]; then
      echo "$command"
    else
      printf "$stdin" >"$drive/$name.IN"
      echo "$command < $name.IN"
    fi
    echo "CALL STATUS $name.ST"
    echo "SCRDUMP $name.AFT"
  done
}

# Cases checked against what the programs are defined to do, not the sim:
# the fatal error report (to a file, and on the screen waiting for a key that
# arrives later), TAMSEL's output to a file, the interpreter found without
# COMSPEC, the pause ended by a key that stays for the next program, break
# checking off for the run and put back, a pause across midnight, the DOS
# version, and last (they keep memory) TAMSEL with only the memory it
# measured for itself: it runs, and gives back enough for the interpreter,
# or not; and TAMSEL with less, which it refuses at start.
colour_checks() {
  local tamsel_paragraphs
  tamsel_paragraphs=$(( 0x$(nm "$dos_build/machine/dos/TAMSEL.elf" | awk '$3 == "__paragraphs" {print $1}') ))
  cat <<END
SET COMSPEC=C:\\NONE.COM
TAMSEL 00:00 ECHO > FATAL.TXT
KEYS /W20 ${key_code[SPACE]}
TAMSEL 00:00 ECHO
SET COMSPEC=Z:\\COMMAND.COM
SCRDUMP FATALKEY.AFT
TAMSEL 00:00 ECHO > RUNOUT.TXT
Z:
SET COMSPEC=
C:\\TAMSEL 00:00 ECHO > C:\\NOSPEC.TXT
SET COMSPEC=Z:\\COMMAND.COM
C:
BREAK ON
KEYS /W9 ${key_code[A]}
PAUSEPRB 10 > PAUSE.TXT
BREAK > BREAK.TXT
BREAK OFF
CHOICE /C:AB /N > NUL
CALL STATUS CHOICE.ST
VER SET 2 0
KORVEL 1 2 A B > VER20.TXT
VER SET 1 0
KORVEL 1 2 A B > VER10.TXT
VER SET 5 0
SETTICKS /M $((0x1800B0 - 9))
PAUSEPRB 1 > MIDNIGHT.TXT
MEMLEFT $((tamsel_paragraphs + kStackWordRoom + kInterpreterRoom))
TAMSEL 00:00 ECHO > ROOM.TXT
MEMLEFT $((tamsel_paragraphs + kStackWordRoom))
TAMSEL 00:00 ECHO > NOROOM.TXT
MEMLEFT $((tamsel_paragraphs - kTooShort))
TAMSEL 00:00 ECHO > NOSTACK.TXT
END
}

# run_dosbox ADAPTER MACHINE: one DOSBox start for the adapter's batch file.
run_dosbox() {
  {
    echo "@ECHO OFF"
    echo "CLS"
    table_cases "$1"
    if [ "$1" = colour ]; then colour_checks; fi
    echo "ECHO done>${1^^}.END"
  } | dos_lines >"$drive/RUN.BAT"
  dosbox_run "$drive" "$2"
  [ -f "$drive/${1^^}.END" ] || fail "the $1 batch file did not finish (a program waits for a key?)"
}

start=$(date +%s%N)
run_dosbox colour svga_s3
run_dosbox mono hercules
echo "DOSBox runs: $(( ($(date +%s%N) - start) / 1000000 )) ms"

# The table's cases: the exit status the batch file saw, and the same screen on the sim machine.
while read -r name adapter clock keys stdin status command; do
  seen=$(tr -d '\r\n' <"$drive/$name.ST" 2>/dev/null || echo none)
  check "$name: ERRORLEVEL" "$status" "$seen"
  options=()
  [ "$adapter" = colour ] || options+=(--mono)
  [ "$clock" = - ] || options+=(--time "$clock.10")
  [ "$keys" = - ] || options+=(--keys "$(key_codes "$keys" | tr ' ' ,)")
  [ "$stdin" = - ] || options+=(--stdin "$drive/$name.IN")
  # COMMAND.COM /C ECHO prints the echo state.
  [[ "$command" != *ECHO* ]] || options+=(--child-prints "ECHO is on.")
  # shellcheck disable=SC2086 # the command's words
  if "$sim_case" run "$drive/$name.BEF" "$drive/$name.AFT" "$seen" "${options[@]}" -- $command; then
    echo "ok: $name: the sim machine's screen"
  else
    fail "$name: the sim machine's screen differs"
  fi
done < <(grep -v '^#' "$here/cases.txt")

text() { tr -d '\r' <"$drive/$1" 2>/dev/null || true; }
count() { grep -cE "$1" || true; }

# The fatal error report; its address is the call of the fatal error routine.
report=$(text FATAL.TXT | grep '^Illegal function call in module TAMSEL   at address ' || true)
check "fatal error report to a redirected output" 1 "$(count . <<<"$report")"
segment=$(sed -nE 's/.* ([0-9A-F]{4}):[0-9A-F]{4}$/\1/p' <<<"$report")
offset=$(sed -nE 's/.*:([0-9A-F]{4})$/\1/p' <<<"$report")
call=$(objdump -d -Mi8086 "$dos_build/machine/dos/TAMSEL.elf" | grep -iE "^ *0*${offset,,}:" || true)
check "report address $segment:$offset is a call of the fatal error routine" 1 "$(count 'call.*Runtime4fail' <<<"$call")"
check "report segment $segment is a program's in conventional memory" 1 \
  "$(( 0x${segment:-0} >= 0x0100 && 0x${segment:-0} < 0xA000 ))"
screen=$("$sim_case" show "$drive/FATALKEY.AFT")
check "fatal error report on the screen" 1 \
  "$(count '^Illegal function call in module TAMSEL   at address [0-9A-F]{4}:[0-9A-F]{4}' <<<"$screen")"
check "the report waits for a key" 1 "$(count '^Hit any key to return to system' <<<"$screen")"

ran_echo="ECHO is on.|Tamsel V1.0  Execution Complete."
check "TAMSEL runs ECHO through COMMAND.COM" "$ran_echo" "$(text RUNOUT.TXT | tail -2 | paste -sd'|')"
check "without COMSPEC, \\COMMAND.COM" "$ran_echo" "$(text NOSPEC.TXT | tail -2 | paste -sd'|')"
check "TAMSEL gives back all it does not need: the interpreter runs" "$ran_echo" \
  "$(text ROOM.TXT | tail -2 | paste -sd'|')"
check "too little memory for the interpreter (DOS error 8)" 1 \
  "$(text NOROOM.TXT | count '^Out of memory in module TAMSEL   at address [0-9A-F]{4}:[0-9A-F]{4}$')"
check "too little memory for the program's stack: the start-up report" "|Out of memory" \
  "$(text NOSTACK.TXT | paste -sd'|')"

# A key that goes down during the pause ends it and stays for the next program.
read -r _ ticks _ wrapped _ waiting _ break_checking < <(text PAUSE.TXT) || true
check "a key ends the pause early" 1 "$(( ${ticks:-999} >= 9 && ${ticks:-999} < 40 ))"
check "the key is left in the buffer" "$((0x${key_code[A]}))" "${waiting:-none}"
check "the next program reads the key (CHOICE answers A)" 1 "$(text CHOICE.ST)"
check "break checking is off while a program runs" 0 "${break_checking:-none}"
check "break checking is put back at the end" "BREAK is on" "$(text BREAK.TXT)"

read -r _ ticks _ wrapped _ < <(text MIDNIGHT.TXT) || true
check "a pause across midnight lasts its 18 ticks" 1 "$(( ${ticks:-999} >= 18 && ${ticks:-999} < 25 ))"
check "the BIOS count restarted at midnight during it" 1 "${wrapped:-none}"

check "DOS 2.0: the version message" "|Requires DOS 2.10 or later" "$(text VER20.TXT | paste -sd'|')"
check "DOS 1: the end without a message" "" "$(text VER10.TXT)"

end_suite
