#!/usr/bin/env bash
# Runs build/backend/bonko hidden for hours nagging every 10 s, its window opened
# from the tray and closed again at even intervals, in the end-to-end tests'
# private X, D-Bus and PulseAudio session, and prints PSS, anonymous memory, CPU,
# file descriptors and threads each minute with their growth per hour after the
# warm-up. Not part of the tests. Build first with scripts/build.sh.
#   scripts/soak.sh [minutes=120] [shows=20] [warm-up minutes=20]
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$scripts/../tests/e2e"

source "$scripts/lib/npm-packages.sh"
npm_packages_in .

exec node bench/soak.mjs "$@"
