# What KORVEL_OPTIONS adds, on the console under wine; sourced by suite.sh
# (batch, result and run_pane from there). Keys come from tmux send-keys;
# the mouse as console input events that console_cells writes into the
# program's console; each status as a batch file's IF ERRORLEVEL finds it.

# --- KEYS, DEFAULT and TIMEOUT, and nothing without the variable ------------------
# NAME|KORVEL_OPTIONS|KEYS|ERRORLEVEL, each on the menu "red green grey blue":
# a key that does nothing leaves the bar where the ERRORLEVEL shows it.
option_cases=(
  "unset||End,PageDown,3,g,Home,Enter|1"
  "end|KEYS|End,Enter|4 or more"
  "pgdn|keys|PageDown,Up,Enter|3"
  "home|Keys|End,Home,Down,Enter|2"
  "pgup|KEYS|End,PageUp,Up,Enter|4 or more"
  "digit|KEYS|5,3,Enter|3"
  "alpha|KEYS|g,G,g,Enter|2"
  "dflt|DEFAULT=3|Up,Enter|2"
  "wait|TIMEOUT=1,DEFAULT=2||2"
)
# wine's console reads Home and End as an xterm sends them, not in tmux's
# own spelling (ESC [ 1 ~ and ESC [ 4 ~, which it drops).
press_key() {
  case $1 in
    Home) press -l $'\e[H' ;;
    End) press -l $'\e[F' ;;
    *) press "$1" ;;
  esac
}
lines=()
for case in "${option_cases[@]}"; do
  IFS='|' read -r name options keys status <<<"$case"
  lines+=("set KORVEL_OPTIONS=$options" "korvel 10 5 red green grey blue /t$name" "call :result $name")
done
batch options.bat "${lines[@]}" '>options.done echo done'
run_pane cmd /c options.bat
for case in "${option_cases[@]}"; do
  IFS='|' read -r name options keys status <<<"$case"
  wait_for "\[${name^^}\]"
  IFS=',' read -ra pressed <<<"$keys"
  for key in "${pressed[@]}"; do press_key "$key"; done
done
wait_file "$C/options.done"
for case in "${option_cases[@]}"; do
  IFS='|' read -r name options keys status <<<"$case"
  check "options: ${options:-(no KORVEL_OPTIONS)}, ${keys:-no key}: ERRORLEVEL" "$status" "$(result "$name")"
done

# --- MOUSE ----------------------------------------------------------------------------
# The same menu in a buffer of 300 lines whose window has moved down, so that
# the window's cells are not the buffer's. NAME|EVENTS|ERRORLEVEL; cells of
# the window, 1-based: the selections on rows 6 to 9, columns 10 to 16, the
# frame on row 5 and in columns 9 and 18. console_cells ends with korvel's
# status, which the batch file's IF ERRORLEVEL reads.
mouse_cases=(
  "click|click:8.12|3"
  "wheel|down,down,enter|3"
  "wrap|up,enter|4 or more"
  "out|click:3.40,right:7.12,click:5.12,click:7.9,click:7.18,enter|1"
)
lines=('console_cells height 300' 'for /L %%i in (1,1,40) do echo Line %%i before the menus' 'set KORVEL_OPTIONS=MOUSE')
for case in "${mouse_cases[@]}"; do
  IFS='|' read -r name events status <<<"$case"
  lines+=("console_cells mouse $name.report $events korvel.exe 10 5 red green grey blue /t$name" "call :result $name")
done
batch mouse.bat "${lines[@]}" '>mouse.done echo done'
run_pane cmd /c mouse.bat
wait_file "$C/mouse.done"
# mode_bit WHEN BIT: on or off, the BIT of the input mode that $report
# shows at WHEN (before, watched, after).
mode_bit() { (($(sed -n "s/^$1 mode \([0-9A-F]*\).*/16#\1/p" <<<"$report") & $2)) && echo on || echo off; }
quick_edit=0x40 mouse_input=0x10
for case in "${mouse_cases[@]}"; do
  IFS='|' read -r name events status <<<"$case"
  report=$(tr -d '\r' <"$C/$name.report")
  check "mouse $name ($events): ERRORLEVEL" "$status" "$(result "$name")"
  check "mouse $name: QuickEdit on before, off with mouse input while the menu is up" "on off on" \
    "$(mode_bit before $quick_edit) $(mode_bit watched $quick_edit) $(mode_bit watched $mouse_input)"
  check "mouse $name: the input mode as before afterwards" "$(sed -n 's/^before //p' <<<"$report")" \
    "$(sed -n 's/^after //p' <<<"$report")"
done

# Ctrl-C while the menu takes clicks: the input mode put back.
batch mousestop.bat 'set KORVEL_OPTIONS=MOUSE' 'console_cells mouse stop.report - korvel.exe 10 5 red green /tstop'
run_pane cmd /c mousestop.bat
wait_file "$C/stop.report.ready"
press C-c
wait_file "$C/stop.report"
report=$(tr -d '\r' <"$C/stop.report")
check "mouse stop: Ctrl-C ends the menu" "status C000013A" "$(grep '^status' <<<"$report")"
check "mouse stop: the input mode put back, QuickEdit on again" "$(sed -n 's/^before //p' <<<"$report")" \
  "$(sed -n 's/^after //p' <<<"$report")"
