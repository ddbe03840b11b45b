#!/usr/bin/env bash
# korvel.exe and tamsel.exe under wine, on the console and with redirected
# handles: batch files under `wine cmd /c` branching with IF ERRORLEVEL; the
# programs in a tmux pane that is their console, keys from `tmux send-keys`,
# the screen read back with `capture-pane -e` and, cell for cell, by
# console_cells.exe, and compared with the sim machine's cells for the same
# case (sim_cells); consoles of several shapes with and without scroll-back
# (shapes.sh), their whole buffer checked after each step; what
# KORVEL_OPTIONS adds, keys and the mouse (options.sh); Ctrl-C, crashes and
# the processor time of waiting. Usage: suite.sh WIN_BUILD_DIR SIM_CELLS
source "$(dirname "$0")/lib.sh"
SIM_CELLS=${2:?usage: $0 WIN_BUILD_DIR SIM_CELLS}

for program in korvel tamsel console_cells; do
  require "$WIN/$program.exe"
  cp "$WIN/$program.exe" "$C/"
done
require "$SIM_CELLS"

for program in korvel tamsel; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$WIN/$program.exe" | sed -n 's/^\s*DLL Name: //p' | sort | paste -sd ' ')
  check "$program.exe needs only system DLLs ($(stat -c %s "$WIN/$program.exe") bytes)" "KERNEL32.dll msvcrt.dll" "$dlls"
done

start_wine

# Batch files: CR LF line ends; `call :result NAME` writes the ERRORLEVEL
# that IF ERRORLEVEL finds (0 to 3) to NAME.result.
batch() {
  local file=$C/$1
  shift
  printf '%s\r\n' '@echo off' "$@" 'goto :eof' ':result' \
    'if errorlevel 4 (>%1.result echo 4 or more& goto :eof)' \
    'if errorlevel 3 (>%1.result echo 3& goto :eof)' \
    'if errorlevel 2 (>%1.result echo 2& goto :eof)' \
    'if errorlevel 1 (>%1.result echo 1& goto :eof)' \
    '>%1.result echo 0' >"$file"
}
result() { tr -d '\r' <"$C/$1.result"; }
crlf() { printf '%s\r\n' "$@"; }
mask_time() { sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/hh:mm:ss/'; }
mask_address() { sed -E 's/[0-9A-F]{4}:[0-9A-F]{4}/####:####/'; }
printf '@echo child ran as %%0\r\n' | tee "$C/Child.bat" >"$C/Café.bat"

# --- The menu over what the console showed -----------------------------------------
# Each case: text from the batch file, coloured cells over it (characters in
# and out of code page 437), the cells dumped, korvel, its ERRORLEVEL, the
# cells dumped again. NAME|TAIL|KEYS|ERRORLEVEL|TITLE
menu_cases=(
  "pick|10 5 red green blue /tcolour|Down,Enter|2|COLOUR"
  "cancel|10 5 red green blue /tcancel|Esc|0|CANCEL"
  "back|10 5 red green blue /tback /r|Up,Enter|3|BACK"
  "clear|30 12 yes no maybe /c /r /tclear|Enter|1|CLEAR"
  "wipe|20 8 one two /c /twipe|Down,Enter|2|WIPE"
)
lines=()
for case in "${menu_cases[@]}"; do
  IFS='|' read -r name tail keys status title <<<"$case"
  lines+=(cls "echo Text that the batch file printed before the $name menu." 'console_cells paint'
          "console_cells dump $name.before" "korvel $tail" "call :result $name" "console_cells dump $name.after")
done
batch menus.bat "${lines[@]}" '>menus.done echo done'
run_pane cmd /c menus.bat
for case in "${menu_cases[@]}"; do
  IFS='|' read -r name tail keys status title <<<"$case"
  wait_for "\[$title\]"
  if [ "$name" = pick ]; then
    # As wine shows it: the bar green on black inside the black on green frame.
    bar=$'\e[32m\e[40m RED   \e[30m\e[42m \xe2\x94\x82'
    deadline=$((SECONDS + WAIT_SECONDS))
    until tmx capture-pane -p -e | sed -n 6p | grep -qF "$bar" || ((SECONDS > deadline)); do sleep 0.05; done
    check "pick: the bar as the pane shows it" shown "$(tmx capture-pane -p -e | sed -n 6p | grep -qF "$bar" && echo shown)"
  fi
  IFS=',' read -ra pressed <<<"$keys"
  for key in "${pressed[@]}"; do press "${key/#Esc/Escape}"; done
done
wait_file "$C/menus.done"

# page FILE: the top-left 80 x 25 cells of a dump; beyond FILE: the rest.
page() { head -n 25 "$1" | cut -c 1-640; }
beyond() { head -n -1 "$1" | sed '1,25s/^.\{640\}//'; }

# check_menu NAME TAIL KEYS ERRORLEVEL: korvel's ERRORLEVEL and the cells it
# left, against the sim machine's from the same cells before; the cursor
# shown again at row 1, column 1.
check_menu() {
  local name=$1 tail=$2 keys=$3 status=$4 sim differing size
  check "$name: ERRORLEVEL after $keys" "$status" "$(result "$name")"
  # shellcheck disable=SC2086 # the tail is words
  sim=$("$SIM_CELLS" "$C/$name.before" "$keys" $tail)
  check "$name: the sim machine gives the same status" "status $status" "$(tail -n 1 <<<"$sim")"
  differing=$(diff <(head -n 25 <<<"$sim") <(page "$C/$name.after") | sed -n 's/^\([0-9,]*\)c.*/\1/p' | paste -sd ' ')
  check "$name: every cell as on the sim machine (differing rows listed)" "" "$differing"
  size=$(tail -n 1 "$C/$name.before" | cut -d ' ' -f 5)
  check "$name: cursor at row 1, column 1, shown as before" "cursor 1 1 shown $size" "$(tail -n 1 "$C/$name.after")"
}

for case in "${menu_cases[@]}"; do
  IFS='|' read -r name tail keys status title <<<"$case"
  check_menu "$name" "$tail" "$keys" "$status"
done
check "the cells before hold characters outside code page 437 (the euro sign)" 1 \
  "$(grep -q '20AC' "$C/back.before" && echo 1)"
for name in back clear; do
  check "$name: /R gives back every cell as it was" same \
    "$(diff <(page "$C/$name.before") <(page "$C/$name.after") >/dev/null && echo same)"
done

# --- A larger window: the page is its top-left 80 x 25 cells -------------------------
print_lines='for /L %%i in (1,1,40) do echo Line %%i that the batch file printed, in a window of 100 x 30.'
batch tall.bat "$print_lines" 'console_cells dump tall.before' 'korvel 10 5 red green blue /ttall' \
  'call :result tall' 'console_cells dump tall.after' "$print_lines" 'tamsel' '>tall.done echo done'
PANE_COLUMNS=100 PANE_ROWS=30 run_pane cmd /c tall.bat
wait_for '\[TALL\]'
border=$(row 5)
check "tall: the menu's top border on row 5 of the window, from column 9" "┌[TALL]" "${border:8:7}"
press Down
press Enter
wait_file "$C/tall.done"
check_menu tall "10 5 red green blue /ttall" Down,Enter 2
check "tall: the rest of the window untouched" same \
  "$(diff <(beyond "$C/tall.before") <(beyond "$C/tall.after") >/dev/null && echo same)"
# Printing from a cursor below the page goes on below the last line printed.
check "tall: tamsel's lines follow the last line printed before" \
  "Line 40 that the batch file printed, in a window of 100 x 30.|Tamsel v1.0   Delayed Execution Program" \
  "$(screen | grep -B1 '^Tamsel v1.0' | paste -sd '|')"

# --- Printing on the console: a fatal error report, then tamsel ---------------------------
batch console.bat 'echo Before korvel.' 'korvel 99999 5 red green' 'call :result fatal' \
  'tamsel 00:00 Child.bat' 'call :result tamsel' '>console.done echo done'
run_pane cmd /c console.bat
wait_for '^Hit any key to return to system'
# The cursor went to row 1 before the number overflowed.
check "fatal error: the report" "Overflow in module KORVEL   at address ####:####" "$(row 2 | mask_address)"
# Keys pressed before the report's short wait ends are thrown away: press
# until one is taken.
deadline=$((SECONDS + 30))
until [ -e "$C/console.done" ] || ((SECONDS > deadline)); do press q; sleep 0.3; done
wait_file "$C/console.done"
check "fatal error: ERRORLEVEL 0 after a key" 0 "$(result fatal)"
check "tamsel: the clock and the standby line on row 1" "hh:mm:ss  Standby..." "$(row 1 | mask_time)"
check "tamsel: the command word reaches cmd.exe as typed" "child ran as Child.bat" "$(row 2)"
check "tamsel: then the completion line" "Tamsel V1.0  Execution Complete." "$(row 3)"
check "tamsel: ERRORLEVEL 0" 0 "$(result tamsel)"

source "$(dirname "$0")/shapes.sh"
source "$(dirname "$0")/options.sh"

# --- Ctrl-C hands the console back; waiting uses no processor -----------------------
# end_with_ctrl_c NAME: once the program in the pane has run for a few
# seconds since $started, Ctrl-C; then console_cells's NAME.report shows the
# console handed back and next to no processor time used. The report stays
# in $report.
end_with_ctrl_c() {
  local name=$1 cpu wall
  while ((SECONDS - started < 3)); do sleep 0.1; done
  press C-c
  wait_file "$C/$name.report"
  report=$(tr -d '\r' <"$C/$name.report")
  check "$name: the status of a program that Ctrl-C ended" "status C000013A" "$(grep '^status' <<<"$report")"
  check "$name: input mode and cursor as before" "$(sed -n 's/^before //p' <<<"$report")" \
    "$(sed -n 's/^after //p' <<<"$report")"
  cpu=$(sed -n 's/^cpu_ms //p' <<<"$report")
  wall=$(sed -n 's/^wall_ms //p' <<<"$report")
  echo "     $name: the program ran $wall ms using $cpu ms of processor time"
  check "$name: waiting used next to no processor time" 1 "$((cpu * 10 < wall))"
}

run_pane console_cells.exe run menu.report korvel.exe 10 5 red green /tstop
started=$SECONDS
wait_for '\[STOP\]'
end_with_ctrl_c menu

# Ctrl-C during a /R menu puts the screen back as it was, the cursor too.
batch restore.bat 'console_cells height 300' 'for /L %%i in (1,1,40) do echo Line %%i before the menu' \
  'console_cells paint' 'console_cells run restore.report korvel.exe 10 5 red green /tstop /r'
run_pane cmd /c restore.bat
started=$SECONDS
wait_file "$C/restore.report.ready"
end_with_ctrl_c restore
check "restore: every cell of the buffer, the window and the cursor as before" same \
  "$(cmp -s "$C/restore.report.before" "$C/restore.report.after" && echo same)"

# tamsel's pause: a key ends it at once and stays unread. In a time zone
# where it is 12 o'clock, a target of 14:00 keeps tamsel in the hour phase,
# pausing 10 seconds between clocks.
offset=$((12 - 10#$(date -u +%H)))
zone=Etc/GMT
((offset > 0)) && zone=Etc/GMT-$offset
((offset < 0)) && zone=Etc/GMT+$((-offset))
run_pane "TZ=$zone" console_cells.exe run pause.report tamsel.exe 14:00 Child.bat
started=$SECONDS
wait_for '^[0-9]{2}:[0-9]{2}:[0-9]{2} *$'
shown=$(row 2)
# Press the key once the next reading will differ from the one shown (the
# clock rounds to the nearest second).
until [[ "$(TZ=$zone date +%T)" > "${shown%% *}" ]]; do sleep 0.05; done
press x
pressed_at=$SECONDS
until [[ "$(row 2)" != "$shown" ]] || ((SECONDS - pressed_at > 6)); do sleep 0.05; done
check "pause: a key shows the clock again at once" changed "$([[ "$(row 2)" != "$shown" ]] && echo changed)"
end_with_ctrl_c pause
check "pause: the key stays unread for the next program" "unread x" "$(grep '^unread' <<<"$report")"

# A crash once korvel has taken the console (a thread of korvel's runs at
# address 0): the console handed back, the status the access violation's code.
run_pane console_cells.exe crash crash.report korvel.exe 10 5 red green /tcrash
wait_file "$C/crash.report"
report=$(tr -d '\r' <"$C/crash.report")
check "crash: the status of a program that crashed" "status C0000005" "$(grep '^status' <<<"$report")"
check "crash: input mode and cursor as before" "$(sed -n 's/^before //p' <<<"$report")" \
  "$(sed -n 's/^after //p' <<<"$report")"

# --- Redirected handles, without a terminal ---------------------------------------------
printf '\r' >"$C/cr.keys"
# A ComSpec of 159 characters that cmd itself runs.
long_comspec='C:\windows\system32'
while ((${#long_comspec} < 150)); do long_comspec+='\..\system32'; done
long_comspec+='\cmd.exe'
printf 'ab\0P\x1b' >"$C/esc.keys"
batch plain.bat \
  'tamsel >usage.out' 'call :result usage' 'tamsel 24:00 x >error.out' 'tamsel 00:00 Child.bat >run.out' \
  'korvel 10 5 a >kusage.out' 'call :result kusage' 'korvel 99999 5 red green >fatal.out' \
  'korvel 10 5 red green <cr.keys' 'call :result cr' 'korvel 10 5 red green <esc.keys' 'call :result esc' \
  'korvel 10 5 red green <nul' 'call :result eof' \
  $'tamsel 00:00 Caf\x82.bat >accent.out' "set ComSpec=$long_comspec" 'tamsel 00:00 Child.bat >longcomspec.out' \
  'set ComSpec=' 'tamsel 00:00 Child.bat >nocomspec.out'
(cd "$C" && wine cmd /c plain.bat </dev/null >/dev/null 2>&1)
check "tamsel usage screen, CR LF" "$(crlf "${banner[@]}" "${tamsel_usage[@]}")" "$(mask_time <"$C/usage.out")"
check "tamsel usage: ERRORLEVEL 0" 0 "$(result usage)"
check "tamsel error line" "$(crlf "${banner[@]}" " -Error- Invalid Time Format")" "$(mask_time <"$C/error.out")"
check "tamsel run: the command's output, then the completion line" \
  "$(crlf "child ran as Child.bat" "Tamsel V1.0  Execution Complete.")" "$(tail -n 2 "$C/run.out")"
check "tamsel run: every line ends in CR LF" 0 "$(grep -cv $'\r$' "$C/run.out" || true)"
# The batch file names it in code page 437, cmd.exe gives it on in UTF-16,
# tamsel hands it to cmd.exe as typed, which finds the file.
check "tamsel runs a command named with a letter outside ASCII" "child ran as Caf?.bat" \
  "$(head -n -1 "$C/accent.out" | tail -n 1 | tr -d '\r' | tr -c '[:print:]\n' '?')"
check "tamsel runs a ComSpec of ${#long_comspec} characters, whole" \
  "$(crlf "child ran as Child.bat" "Tamsel V1.0  Execution Complete.")" "$(tail -n 2 "$C/longcomspec.out")"
check "tamsel without COMSPEC runs the system's cmd.exe" \
  "$(crlf "child ran as Child.bat" "Tamsel V1.0  Execution Complete.")" "$(tail -n 2 "$C/nocomspec.out")"
check "korvel usage screen" "$(crlf "${korvel_usage[@]}")" "$(cat "$C/kusage.out")"
check "korvel usage: ERRORLEVEL 0" 0 "$(result kusage)"
check "fatal error report, redirected: no wait for a key" \
  "$(crlf "" "Overflow in module KORVEL   at address ####:####")" "$(mask_address <"$C/fatal.out")"
check "korvel, redirected input CR: ERRORLEVEL 1" 1 "$(result cr)"
check "korvel, redirected input with other bytes, then Esc: ERRORLEVEL 0" 0 "$(result esc)"
check "korvel, redirected input that ends: ERRORLEVEL 0" 0 "$(result eof)"
status=0
(cd "$C" && wine korvel.exe 10 5 red green blue <cr.keys >/dev/null 2>&1) || status=$?
check "wine's exit status is korvel's" 1 "$status"

end_suite
