#!/usr/bin/env bash
# Slow links, played by a bare pseudo-terminal (slow_link.py beside this
# file): late answers to the cursor question, keys whose bytes arrive apart,
# ESCDELAY and SSH sessions, keys typed after the pick; prints how long a
# lone Esc takes.
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL python3 is missing"; exit 1; }
exec python3 "$(dirname "$0")/slow_link.py" "${1:?usage: $0 BIN_DIR}"
