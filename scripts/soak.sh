#!/usr/bin/env bash
# Runs build/backend/bonko hidden for N minutes (default 30) nagging every 10 s,
# in the end-to-end tests' private X, D-Bus and PulseAudio session, and prints
# PSS, CPU, file descriptors and threads each minute with their growth per hour.
# Not part of the tests. Build first with scripts/build.sh.
#   scripts/soak.sh [minutes]
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e"

if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi

exec node bench/soak.mjs "$@"
