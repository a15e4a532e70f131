#!/usr/bin/env bash
# Prints Bonko's benchmark figures and a table of them against their goals (CPU
# and memory at rest, start-up, bridge round trip, sound and clap latencies) for
# build/backend/bonko, run in the same private X, D-Bus and PulseAudio session as
# the end-to-end tests. Build first with scripts/build.sh.
#   scripts/bench.sh [section,...]     sections: start,bridge,rest,sound,clap
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e"

if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi

exec node bench/bench.mjs "$@"
