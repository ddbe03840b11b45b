#!/usr/bin/env bash
# The dos machine under DOSBox: real batch files run KORVEL.COM and TAMSEL.COM
# under DOSBox's own command interpreter, branch on their exit status with IF
# ERRORLEVEL and write what they saw to files. One DOSBox start runs all the
# cases of an adapter (colour, then monochrome). The cases of cases.txt run on
# the sim machine too, and the screens must be the same cell for cell. First
# the images themselves: 8086 code before the processor check, no x87 code,
# and their start on an emulated 8086, 286 and 386.
#   suite.sh DOS_BUILD_DIR SIM_CASE CPU_MODEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../suite_lib.sh"
require_tree "${1:?the dos build directory}/KORVEL.COM" "make dos"
dos_build=$(cd "$1" && pwd)
sim_case=${2:?the sim_case tool}
cpu_model=${3:?the cpu_model tool}
source "$here/dosbox.sh"
require "$cpu_model" "tools/install-deps dos installs libx86emu-dev"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/c
mkdir -p "$drive"
cp "$dos_build"/*.COM "$drive"/


# The images. Before the processor check (from the entry at 100h to
# cpu_checked) only 8086 instructions: none of the 80186's and later first
# bytes (0Fh; 60h-6Fh: PUSHA to OUTS, the FS, GS, operand and address size
# prefixes; C0h, C1h, C8h, C9h), and only the mnemonics the check needs. And
# no x87 instruction (D8h-DFh, WAIT) anywhere in the code: a 386 without a
# 387 runs them all.
readonly kAllowed8086='^(pushf|popf|push|pop|xor|mov|and|cmp|test|je|jne|int)$'
instructions() {  # instructions ELF [START STOP]: the mnemonics of .text, one a line
  objdump -d -j .text -Mi8086 ${2:+--start-address=$2 --stop-address=$3} "$1" |
    awk -F'\t' 'NF >= 3 { split($3, word, " "); print $2 "\t" word[1] }'
}
for program in KORVEL TAMSEL; do
  elf=$dos_build/machine/dos/$program.elf
  checked=0x$(nm "$elf" | awk '$3 == "cpu_checked" {print $1}')
  before=$(instructions "$elf" 0x100 "$checked")
  others=$(awk -F'\t' -v allowed="$kAllowed8086" '$2 !~ allowed || $1 ~ /^(0f|6[0-9a-f]|c[0189]) / {print $2}' <<<"$before")
  check "$program.COM: 8086 instructions only before the processor check ($(wc -l <<<"$before") of them)" "" \
    "$(sort -u <<<"$others" | paste -sd ' ')"
  check "$program.COM: no x87 instruction" "" \
    "$(instructions "$elf" | awk -F'\t' '$2 ~ /^(f|wait)/ {print $2}' | sort -u | paste -sd ' ')"
  for cpu in 8086 286; do
    check "$program.COM on the $cpu: the message, then the end with status 0" \
      '\r\nRequires an 80386 or later\r\n|INT 20h' "$("$cpu_model" "$dos_build/$program.COM" "$checked" $cpu)"
  done
  check "$program.COM on the 386: on to the 386 code" "|386 code at $(printf '%04X' "$checked")" \
    "$("$cpu_model" "$dos_build/$program.COM" "$checked" 386)"
done

# Paragraphs that DOSBox's COMMAND.COM needs at the most, its environment included.
readonly kInterpreterRoom=200
# A .COM's first stack word lies 2 bytes below the top of its memory, so the
# top must lie one paragraph above the stack the program measured for itself.
readonly kStackWordRoom=1
# Paragraphs too few for a program to start with.
readonly kTooShort=64

# Scan code and character of the keys the cases use, as KEYS takes them.
declare -A key_code=(
  [UP]=4800 [DOWN]=5000 [GREYUP]=48E0 [ENTER]=1C0D [ESC]=011B [F1]=3B00 [A]=1E61 [SPACE]=3920
  [HOME]=4700 [END]=4F00 [PGUP]=4900 [PGDN]=5100 [GREYEND]=4FE0 [B]=3062 [G]=2267 [3]=0433 [9]=0A39)
# MOUSESIM's word for a driver named in a case.
declare -A driver_word=([REALDRIVER]=/D [NODRIVER]=/0 [IRETDRIVER]=/I)

# split_input INPUT: the input column of a case as
#   buffered  the key codes before the first mouse event, for the BIOS buffer
#   later     the keys and mouse events from the first mouse event on, in
#             MOUSESIM's words (K1C0D, L8.12, R8.12, U, D), comma-separated
#   driver    MOUSESIM's word for the driver, when the case names one
#   clicks    how many mouse events there are
split_input() {
  buffered=() driver="" clicks=0
  local item steps=()
  for item in ${1//,/ }; do
    case $item in
      -) ;;
      *DRIVER) driver=${driver_word[$item]} ;;
      CLICK@*) steps+=("L${item#*@}"); ((++clicks)) ;;
      RCLICK@*) steps+=("R${item#*@}"); ((++clicks)) ;;
      WHEELUP | WHEELDOWN) steps+=("${item:5:1}"); ((++clicks)) ;;
      *) if ((clicks == 0)); then buffered+=("${key_code[$item]}"); else steps+=("K${key_code[$item]}"); fi ;;
    esac
  done
  later=$(IFS=,; echo "${steps[*]}")
}

# The BIOS tick count at which DOS reads hh:mm:ss.cc, .10 when no hundredths
# are given (DOSBox turns ticks into hundredths as ticks * 5 * 65536 / 59659).
ticks_at() {
  local time=$1 cc=10
  [[ $time != *.* ]] || { cc=${time#*.}; time=${time%.*}; }
  local h=${time%%:*} rest=${time#*:}
  local m=${rest%%:*} s=${rest#*:}
  local hundredths=$(( ((10#$h * 60 + 10#$m) * 60 + 10#$s) * 100 + 10#$cc ))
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
  grep -v '^#' "$here/cases.txt" | while read -r name adapter clock options input stdin status command; do
    [ "$adapter" = "$1" ] || continue
    split_input "$input"
    [ "$clock" = - ] || echo "SETTICKS $(ticks_at "$clock")"
    # Blanks between the words, as users write them (the sim takes the commas).
    [ "$options" = - ] || echo "SET KORVEL_OPTIONS=${options//,/ }"
    echo "SCRDUMP $name.BEF"
    [ ${#buffered[@]} = 0 ] || echo "KEYS ${buffered[*]}"
    [ -z "$driver$later" ] || command="MOUSESIM $name.LOG $driver ${later//,/ } -- $command"
    if [ "$stdin" = - ]; then
      echo "$command"
    else
      printf "$stdin" >"$drive/$name.IN"
      echo "$command < $name.IN"
    fi
    echo "CALL STATUS $name.ST"
    echo "SCRDUMP $name.AFT"
    [ "$options" = - ] || echo "SET KORVEL_OPTIONS="
  done
}

# tamsel's waits with the clock set near the target, on the console and to a
# file: the hour phase with keys pressed every 9 ticks at the keyboard
# controller (to a file, with the BIOS buffer full, so that only a hook on
# the keyboard's interrupt sees them), the minute phase, the screen while
# the command runs (a batch file of one SCRDUMP) and a cursor shape other
# than the default put back; and the keyboard's vector as it was after a
# pause's end, a fatal report and while tamsel's command runs.
waiting_cases() {
  printf '@SCRDUMP HOURCON.RUN\n' | dos_lines >"$drive/HOURSCR.BAT"
  printf '@SCRDUMP MINCON.RUN\n' | dos_lines >"$drive/MINSCR.BAT"
  local full_buffer
  full_buffer=$(printf "${key_code[A]} %.0s" {1..15})
  cat <<END
KBDVEC > VEC0.TXT
PAUSEPRB 1 > NUL
KBDVEC > VEC1.TXT
PAUSEPRB 1 /F > VECFAIL.TXT
KBDVEC > VEC2.TXT
SETTICKS $(ticks_at 10:59:58.60)
KEYS $full_buffer
KEYS /W9 /P20
TAMSEL 11:00 KBDVEC > HOURRED.TXT
KEYS /F
SETTICKS $(ticks_at 10:58:57.60)
TAMSEL 10:59 KBDVEC > MINRED.TXT
SHAPE 0007
SETTICKS $(ticks_at 10:59:58.60)
KEYS /W9 /P20
TAMSEL 11:00 HOURSCR.BAT
SCRDUMP HOURCON.AFT
KEYS /F
SETTICKS $(ticks_at 10:58:58.60)
TAMSEL 10:59 MINSCR.BAT
SHAPE 0607
END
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
    if [ "$1" = colour ]; then
      waiting_cases
      colour_checks
    fi
    echo "ECHO done>${1^^}.END"
  } | dos_lines >"$drive/RUN.BAT"
  dosbox_run "$drive" "$2"
  [ -f "$drive/${1^^}.END" ] || fail "the $1 batch file did not finish (a program waits for a key?)"
}

text() { tr -d '\r' <"$drive/$1" 2>/dev/null || true; }
count() { grep -cE "$1" || true; }

# check_mouse_log NAME OPTIONS DRIVER: what MOUSESIM saw of a case. With
# MOUSE asked for, DOSBox's driver was reset (its pointer back in the
# middle); the scripted one was reset once, showed the pointer while the
# menu was up, hid it at the end and handed out every event. Without, no
# driver was called. Without a driver there is nothing to see.
check_mouse_log() {
  local log asked=0
  log=$(text "$1.LOG" | sed -E 's/SHOWN [1-9][0-9]*/SHOWN some/')
  [[ ",${2^^}," != *,MOUSE,* ]] || asked=1
  case $3 in
    /D) check "$1: DOSBox's driver reset by korvel: its pointer $( ((asked)) && echo back in the middle || echo untouched)" \
          "$( ((asked)) && echo 'AT 320 100' || echo 'AT 0 0')" "$log" ;;
    "") if ((asked)); then
          check "$1: the driver reset once, the pointer shown while the menu was up, hidden at the end, every event taken" \
            "RESETS 1 SHOWN some POINTER HIDDEN LEFT 0" "$log"
        else
          check "$1: without MOUSE the driver is never called" "RESETS 0 SHOWN 0 POINTER HIDDEN LEFT $clicks" "$log"
        fi ;;
  esac
}

start=$(date +%s%N)
run_dosbox colour svga_s3
run_dosbox mono hercules
echo "DOSBox runs: $(( ($(date +%s%N) - start) / 1000000 )) ms"

# The table's cases: the exit status the batch file saw, the same screen on
# the sim machine, and what korvel did with a mouse driver.
while read -r name adapter clock options input stdin status command; do
  seen=$(tr -d '\r\n' <"$drive/$name.ST" 2>/dev/null || echo none)
  check "$name: ERRORLEVEL" "$status" "$seen"
  split_input "$input"
  [ -z "$driver$later" ] || check_mouse_log "$name" "$options" "$driver"
  sim_options=()
  [ "$adapter" = colour ] || sim_options+=(--mono)
  [ "$clock" = - ] || sim_options+=(--time "$clock.10")
  [ "$options" = - ] || sim_options+=(--options "$options")
  [ ${#buffered[@]} = 0 ] || sim_options+=(--keys "$(IFS=,; echo "${buffered[*]}")")
  [ -z "$later" ] || sim_options+=(--later "$later")
  [ "$stdin" = - ] || sim_options+=(--stdin "$drive/$name.IN")
  # COMMAND.COM /C ECHO prints the echo state.
  [[ "$command" != *ECHO* ]] || sim_options+=(--child-prints "ECHO is on.")
  # shellcheck disable=SC2086 # the command's words
  if "$sim_case" run "$drive/$name.BEF" "$drive/$name.AFT" "$seen" "${sim_options[@]}" -- $command; then
    echo "ok: $name: the sim machine's screen"
  else
    fail "$name: the sim machine's screen differs"
  fi
done < <(grep -v '^#' "$here/cases.txt")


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

# Break checking, which the pause probe read while it ran, and BREAK after it.
check "break checking is off while a program runs" 0 "${break_checking:-none}"
check "break checking is put back at the end" "BREAK is on" "$(text BREAK.TXT)"

read -r _ ticks _ wrapped _ < <(text MIDNIGHT.TXT) || true
check "a pause across midnight lasts its 18 ticks" 1 "$(( ${ticks:-999} >= 18 && ${ticks:-999} < 25 ))"
check "the BIOS count restarted at midnight during it" 1 "${wrapped:-none}"

# Before DOS 2.10 the programs end at once.
check "DOS 2.0: the version message" "|Requires DOS 2.10 or later" "$(text VER20.TXT | paste -sd'|')"
check "DOS 1: the end without a message" "" "$(text VER10.TXT)"

# tamsel's waits.
clock_lines() { text "$1" | grep -E '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' || true; }
# The seconds from the first clock text to hh:mm:ss, one a line.
seconds_until() {
  local first=$1 last=$2
  local from=$(( 10#${first:0:2} * 3600 + 10#${first:3:2} * 60 + 10#${first:6:2} ))
  local to=$(( 10#${last:0:2} * 3600 + 10#${last:3:2} * 60 + 10#${last:6:2} )) t
  for ((t = from; t <= to; t++)); do printf '%02d:%02d:%02d\n' $((t / 3600)) $((t / 60 % 60)) $((t % 60)); done
}
hour=$(clock_lines HOURRED.TXT)
check "hour phase to a file, the BIOS buffer full: the keys it drops end the pauses ($(wc -l <<<"$hour") clock lines)" 1 \
  "$(awk 'END { print (NR >= 3 && $0 >= "10:59:58" && $0 <= "11:00:02") }' <<<"$hour")"
vector=$(text VEC0.TXT)
check "tamsel's command runs with the keyboard's vector as tamsel found it" "$vector" \
  "$(text HOURRED.TXT | grep -E '^[0-9A-F]{4}:[0-9A-F]{4}$' || true)"
check "the keyboard's vector put back at a pause's end" "$vector" "$(text VEC1.TXT)"
check "the keyboard's vector as it was at a fatal report after a pause" "$vector" "$(text VEC2.TXT)"
check "that fatal report" 1 "$(text VECFAIL.TXT | count '^Illegal function call in module PAUSEPRB')"
minute=$(clock_lines MINRED.TXT)
check "minute phase to a file: one clock line a second, to 10:59:00" "$(seconds_until "$(head -1 <<<"$minute")" 10:59:00)" \
  "$minute"
check "minute phase to a file: from 10:58:58 or 10:58:59" 1 "$(grep -cE '^10:58:5[89]$' <<<"$(head -1 <<<"$minute")")"
shape_of() { od -An -tx2 -j4002 -N2 "$drive/$1" | tr -d ' '; }
screen=$("$sim_case" show "$drive/HOURCON.RUN")
rows=$(sed -n 1,2p <<<"$screen" | sed 's/ *$//' | paste -sd'|')
check "hour phase on the console: the clock on rows 1 and 2 as the command runs ($rows)" 1 \
  "$(grep -cE '^11:00:0[0-2]  Standby\.\.\.\|11:00:0[0-2]$' <<<"$rows")"
check "the cursor shown in its normal shape while the command runs" 0607 "$(shape_of HOURCON.RUN)"
check "a cursor shape other than the default put back at the end" 0007 "$(shape_of HOURCON.AFT)"
screen=$("$sim_case" show "$drive/MINCON.RUN")
check "minute phase on the console: row 1 at 10:59:00, row 2 empty" "10:59:00  Standby...|" \
  "$(sed -n 1,2p <<<"$screen" | sed 's/ *$//' | paste -sd'|')"

# korvel on the monochrome adapter: the grey scheme's cells.
attribute_at() { od -An -tx1 -j$((2 * (($2 - 1) * 80 + $3 - 1) + 1)) -N1 "$drive/$1" | tr -d ' '; }
check "monochrome adapter: window 07h (normal), bar 70h (reverse video)" "07 07 70 07" \
  "$(attribute_at MONOPICK.AFT 5 9) $(attribute_at MONOPICK.AFT 6 10) $(attribute_at MONOPICK.AFT 7 10) $(attribute_at MONOPICK.AFT 8 12)"

end_suite
