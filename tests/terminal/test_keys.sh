#!/usr/bin/env bash
# Keys typed at a real terminal reach the program as the PC's key codes (an
# arrow with Ctrl or Alt as the PC's own codes for those, which the menu
# swallows), and a key that ends a pause stays waiting for the next read.
source "$(dirname "$0")/prelude.sh"

# tmux key name, then what the probe prints for it.
keys=(
  Up "key 00 48"  Down "key 00 50"  Left "key 00 4B"  Right "key 00 4D"
  S-Right "key 00 4D"  C-Left "key 00 73"  C-Right "key 00 74"
  Home "key 00 47"  End "key 00 4F"  PPage "key 00 49"  NPage "key 00 51"
  IC "key 00 52"  DC "key 00 53"
  F1 "key 00 3B"  F4 "key 00 3E"  F5 "key 00 3F"  F10 "key 00 44"  F11 "key 00 85"  F12 "key 00 86"
  Escape "key 1B"  Enter "key 0D"  Tab "key 09"  BSpace "key 08"
  a "key 61"  Z "key 5A"  é "key 82"  M-x "key 00 2D"
)

# Types the keys from index $1 to $2 (exclusive), each read by the probe
# before the next goes: an Esc followed at once by another key would be Alt
# with that key.
type_keys() {
  local first=$1 end=$2 i name expected
  start_pane
  send "$PROBE clear line ready $(printf 'key %.0s' $(seq $((end - first)))); echo rc=\$?"
  wait_for '^ready'
  for ((i = first; i < end; i++)); do
    name=${keys[2 * i]}
    expected=${keys[2 * i + 1]}
    if [[ $name == é ]]; then t send-keys -t "$PANE" -l "$name"; else press "$name"; fi
    wait_row $((i - first + 2)) "$expected" || check "key $name" "$expected" "$(row $((i - first + 2)))"
  done
  wait_for '^rc=0'
  check "keys $first to $((end - 1)) decoded" "$((end - first))" "$(screen | grep -c '^key ')"
}

count=$((${#keys[@]} / 2))
type_keys 0 $((count / 2))
type_keys $((count / 2)) "$count"

# Ctrl with Up and Down and Alt with any arrow give codes that the console swallows, as on
# the PC: the probe's read goes on to the next key.
start_pane
send "$PROBE clear line ready key; echo rc=\$?"
wait_for '^ready'
press C-Up C-Down M-Up M-Down M-Left M-Right
press a
wait_for '^rc=0'
check "Ctrl with Up and Down, Alt with the arrows: swallowed" "key 61" "$(row 2)"
start_pane
send "clear; $BIN/korvel 10 5 apple banana cherry; echo rc=\$?"
wait_for '┌'
press C-Down M-Down C-Up Enter
wait_for '^rc='
check "korvel: Ctrl and Alt arrows leave the bar where it was" "rc=1" "$(screen | grep -o '^rc=[0-9]*')"

# A key that ends a pause is not read by it: the next read gets it.
start_pane
send "$PROBE line waiting pause 60 line resumed key; echo rc=\$?"
wait_for '^waiting'
press z
wait_for '^rc=0'
check "the pause ends at the key, which stays for the next read" "waiting|resumed|key 7A|rc=0" \
  "$(screen | grep -E '^(waiting|resumed|key|rc=)' | paste -sd '|')"

end_suite
