#!/usr/bin/env bash
# A short torture run (torture.sh beside this file): randomised signals,
# Ctrl-Z and resizes against korvel and tamsel, the terminal sane after each.
# A fixed seed, so that every run does the same; TORTURE_CASES and
# TORTURE_SEED choose another run; `make torture` explores with new seeds.
exec bash "$(dirname "$0")/torture.sh" "${1:?usage: $0 BIN_DIR}" "${TORTURE_CASES:-30}" "${TORTURE_SEED:-20261213}"
