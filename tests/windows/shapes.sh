# Consoles as users have them, sourced by suite.sh: a table of console
# shapes, each once with the buffer the pane gives (the window's size) and
# once with a buffer of 300 lines. Numbered lines come first (10 more than
# the window has rows with the large buffer, 5 more without), so the cursor
# starts on the window's last row. Then one batch file runs every way the
# programs print and a /R menu, dumping the whole buffer after each step;
# buffer_check.py compares each dump with the one before: the lines before
# kept (all of them with the large buffer), every printed line on the window
# or above it in the scroll-back, and /R giving back every cell.

# A word that korvel's string space cannot hold: its fatal report, printed
# where the batch file's lines end.
big_word=$(printf 'x%.0s' {1..8000})
printf '%s\r\n' '@echo off' 'for /L %%i in (1,1,30) do echo Command line %%i' >"$C/Lines.bat"
printf '%s\n' "${banner[@]}" "${tamsel_usage[@]}" >"$C/usage.expected"
printf '%s\n' "${banner[@]}" " -Error- Invalid Time Format" "EL=0" >"$C/error.expected"
printf '%s\n' "<clear>" "${korvel_usage[@]}" >"$C/kusage.expected"
printf '%s\n' "" "Out of string space in module KORVEL   at address ####:####" "" \
  "Hit any key to return to system" >"$C/fatal.expected"
{
  printf '%s\n' "${banner[@]}" "<clear>" "hh:mm:ss  Standby..."
  for i in {1..30}; do echo "Command line $i"; done
  echo "Tamsel V1.0  Execution Complete."
} >"$C/run.expected"

for shape in 80x25 80x20 60x25 80x40; do
  for height in window 300; do
    name=$shape
    columns=${shape%x*} rows=${shape#*x}
    lines=$((rows + 5)) keeps=0 set_height=rem
    if [ "$height" = 300 ]; then
      name=$shape-300 lines=$((rows + 10)) keeps=1 set_height='console_cells height 300'
    fi
    batch "$name.bat" "$set_height" "for /L %%i in (1,1,$lines) do echo Line %%i of $name" \
      "console_cells buffer $name.0" 'tamsel' "console_cells buffer $name.usage" \
      'tamsel 25:00 x' 'echo EL=%ERRORLEVEL%' "console_cells buffer $name.error" \
      "korvel 10 5 $big_word b" "console_cells buffer $name.fatal" \
      'korvel' "console_cells buffer $name.kusage" \
      'tamsel 00:00 Lines.bat' "console_cells buffer $name.run" \
      "console_cells run $name.menu korvel.exe 10 5 red green blue /r" ">$name.done echo done"
    PANE_COLUMNS=$columns PANE_ROWS=$rows run_pane cmd /c "$name.bat"
    # (wine draws a buffer taller than its terminal wrongly: only one the
    # window's size is looked at on the pane.)
    if [ "$height" = window ]; then
      wait_for '^Hit any key to return to system'
      check "$name: the fatal report and its prompt for a key on the window" 1 \
        "$(screen | grep -c '^Out of string space in module KORVEL')"
    fi
    # Keys pressed in the report's short wait are thrown away: press until one counts.
    deadline=$((SECONDS + 30))
    until [ -e "$C/$name.fatal" ] || ((SECONDS > deadline)); do press q; sleep 0.2; done
    wait_file "$C/$name.menu.ready"
    # The x comes with Enter, before the menu ends: it stays for the next program.
    press Down Enter x
    wait_file "$C/$name.done"
    check "$name: a key typed after the pick stays for the next program" "unread x" \
      "$(tr -d '\r' <"$C/$name.menu" | grep '^unread')"
    failed=0
    python3 "$(dirname "$0")/buffer_check.py" "$name" "$keeps" "$C/$name.0" \
      "$C/usage.expected" "$C/$name.usage" "$C/error.expected" "$C/$name.error" \
      "$C/fatal.expected" "$C/$name.fatal" "$C/kusage.expected" "$C/$name.kusage" \
      "$C/run.expected" "$C/$name.run" SAME "$C/$name.menu.after" || failed=$?
    FAILURES=$((FAILURES + failed))
  done
done
