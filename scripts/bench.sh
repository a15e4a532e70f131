#!/usr/bin/env bash
# Prints the foundation's benchmark figures (bridge round trip, start-up time,
# memory) for build/backend/bonko, run in the same private X, D-Bus and
# PulseAudio session as the end-to-end tests. Build first with scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e"

if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi

exec node bench/bench-foundation.mjs "$@"
