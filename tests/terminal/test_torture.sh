#!/usr/bin/env bash
# A short torture run (torture.sh beside this file): randomised signals,
# Ctrl-Z and resizes against korvel and tamsel, the terminal sane after each.
# TORTURE_CASES and TORTURE_SEED choose the run; `make torture` runs a long one.
exec bash "$(dirname "$0")/torture.sh" "${1:?usage: $0 BIN_DIR}" "${TORTURE_CASES:-30}" ${TORTURE_SEED:-}
