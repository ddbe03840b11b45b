#!/usr/bin/env bash
# The console services on a real terminal: printing below what the shell
# showed, the wrap at column 80, the scroll of rows 1-24 that moves the
# terminal's own text and keeps row 25, clearing, colours, code page 437
# glyphs, and the cursor position asked from the terminal.
source "$(dirname "$0")/prelude.sh"

CLS="printf '\\033[H\\033[2J'"

start_pane

# Printing continues where the shell left the cursor, and wraps at column 80.
x85=$(printf 'x%.0s' {1..85})
send "$CLS; printf 'shell one\\nshell two\\nabc'; $PROBE cursor line hello print abc line def line $x85 cursor key"
wait_for '^cursor 8,1'
check "text printed below the shell's, wrapped at column 80" \
  "shell one|shell two|abccursor 3,4|hello|abcdef|$(printf 'x%.0s' {1..80})|xxxxx|cursor 8,1" \
  "$(screen | sed -n 1,8p | paste -sd '|')"
press q
wait_for '^key 71'

# Rows 1-24 scroll, with the text and colours the shell put there; row 25 stays.
send "$CLS; printf '\\033[31mred line\\033[0m\\n'; seq -f 'shell %g' 2 10; $PROBE place 25 1 print BOTTOM place 24 1 line A line B line C key"
wait_for '^BOTTOM'
expected="shell 4|shell 5|shell 6|shell 7|shell 8|shell 9|shell 10$(printf '|%.0s' {8..21})A|B|C||BOTTOM"
check "rows 1-24 scrolled three times, row 25 kept" "$expected" "$(screen | paste -sd '|')"
press q
wait_for '^key 71'
send "$CLS; seq -f 'shell %g' 1 4; printf '\\033[31mred line\\033[0m\\n'; seq -f 'shell %g' 6 23; $PROBE place 24 1 line A key"
wait_for '^A$'
check "the shell's coloured text moved up with the scroll" 1 "$(screen_with_colours | sed -n 4p | grep -c $'^\e\\[31mred line')"
check "...and the rest with it" "shell 2|shell 23|A" "$(row 1)|$(row 22)|$(row 23)"
press q
wait_for '^key 71'

# Clear leaves nothing of what was there; colours become SGR colours.
send "$CLS; seq 1 5; $PROBE clear colours 14 1 line coloured colours 18 0 line blinking colours 0 7 line inverse key"
wait_for '^inverse'
check "clear blanks all 25 rows" "coloured|blinking|inverse$(printf '|%.0s' {4..25})" "$(screen | paste -sd '|')"
colours=$(screen_with_colours)
check "yellow (14) on blue (1) is bright yellow on blue" 1 "$(grep -c $'^\e\\[93m\e\\[44mcoloured' <<<"$colours")"
check "a foreground of 16 and more blinks" 1 "$(grep -c $'\e\\[5m.*blinking' <<<"$colours")"
# (tmux may reset the blink of the line before first.)
check "black on light grey" 1 "$(grep -cE $'^(\e\\[0m)?\e\\[30m\e\\[47minverse' <<<"$colours")"
press q
wait_for '^key 71'

# Every byte of code page 437 shows as its glyph, the control range included.
send "$CLS; $PROBE clear glyphs key"
wait_for '^αßΓ'
check "glyphs of 00h-1Fh" " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" "$(row 1)"
check "glyphs of 20h-3Fh" ' !"#$%&'"'"'()*+,-./0123456789:;<=>?' "$(row 2)"
check "glyphs of 60h-7Fh" '`abcdefghijklmnopqrstuvwxyz{|}~⌂' "$(row 4)"
check "glyphs of 80h-9Fh" "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" "$(row 5)"
check "glyphs of A0h-BFh" "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" "$(row 6)"
check "glyphs of C0h-DFh" "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" "$(row 7)"
check "glyphs of E0h-FEh" "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■" "$(row 8 | sed 's/\xc2\xa0$//')"
press q
wait_for '^key 71'

# A larger terminal: a cursor found below row 24 is brought up by scrolling
# the terminal itself, so that printing goes on below the last line, in order.
start_pane
t resize-window -t "$PANE" -x 100 -y 40
send "$CLS; seq 1 35; $PROBE cursor key"
wait_for '^cursor'
check "a cursor on row 36: the terminal scrolled, printing went on below 35" "35|cursor 24,1|" "$(row 22)|$(row 23)|$(row 24)"
check "...and nothing of the old lines below" "" "$(screen | sed -n '25,40p' | tr -d ' \n')"
press q
wait_for '^key 71'

# A smaller terminal shows what fits and nothing else: no wrapped rows.
start_pane
t resize-window -t "$PANE" -x 60 -y 20
send "$CLS; $PROBE line $x85 line short place 22 1 print unseen key; echo rc=\$?"
wait_for '^short'
check "a smaller terminal: the rows cut at its edge" "$(printf 'x%.0s' {1..60})|xxxxx|short" "$(row 1)|$(row 2)|$(row 3)"
check "a smaller terminal: rows below it not shown" 0 "$(screen | grep -c unseen)"
t resize-window -t "$PANE" -x 80 -y 25
wait_row 22 unseen || true
check "grown back to 80 x 25: what the program shows is painted" "$(printf 'x%.0s' {1..80})|unseen" "$(row 1)|$(row 22)"
press q
wait_for '^rc=0'

end_suite
