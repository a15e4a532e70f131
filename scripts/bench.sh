#!/usr/bin/env bash
# Prints Bonko's benchmark figures and a table of them against their goals (CPU
# and memory at rest, start-up, bridge round trip, sound and clap latencies) for
# build/backend/bonko, run in the same private X, D-Bus and PulseAudio session as
# the end-to-end tests. Build first with scripts/build.sh.
#   scripts/bench.sh [section,...]     sections: start,bridge,rest,sound,clap,store,loudness
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$scripts/../tests/e2e"

source "$scripts/lib/npm-packages.sh"
npm_packages_in .

exec node bench/bench.mjs "$@"
