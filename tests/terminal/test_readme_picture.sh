#!/usr/bin/env bash
# The README's picture of the menu (docs/menu.svg) is what tools/menu-picture
# makes from a real run today, so it stays true to how the menu looks.
source "$(dirname "$0")/prelude.sh"
require "$BIN/korvel"

"$ROOT/tools/menu-picture" "$BIN" "$WORK/menu.svg"
if cmp -s "$WORK/menu.svg" "$ROOT/docs/menu.svg"; then
  echo "ok   docs/menu.svg is what a run makes"
else
  fail "docs/menu.svg differs from a run: remake it with tools/menu-picture build/bin docs/menu.svg"
  diff "$ROOT/docs/menu.svg" "$WORK/menu.svg" | head -10
fi
end_suite
