#!/usr/bin/env bash
# Runs build/backend/bonko hidden for N minutes (default 30) nagging every 10 s,
# in the end-to-end tests' private X, D-Bus and PulseAudio session, and prints
# PSS, CPU, file descriptors and threads each minute with their growth per hour.
# Not part of the tests. Build first with scripts/build.sh.
#   scripts/soak.sh [minutes]
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$scripts/../tests/e2e"

source "$scripts/lib/npm-packages.sh"
npm_packages_in .

exec node bench/soak.mjs "$@"
