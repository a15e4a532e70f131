#!/usr/bin/env bash
# Runs the end-to-end tests against build/backend/bonko (build it first with
# scripts/build.sh). Each test file starts its own Xvfb, D-Bus session bus, tray
# host and PulseAudio, so files run two at a time; the background-timer file
# alone takes about seven minutes and goes first so that the rest run beside it.
#   E2E_TIMEOUT=seconds    overall limit (default 1800)
#   scripts/test-e2e.sh window.test.mjs ...   runs only the named files
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$scripts/../tests/e2e"

source "$scripts/lib/npm-packages.sh"
npm_packages_in .

if [[ ! -x ../../build/backend/bonko && -z "${BONKO_BINARY:-}" ]]; then
  echo "build/backend/bonko is missing: run scripts/build.sh first" >&2
  exit 1
fi

if (($#)); then
  files=("$@")
else
  files=(background-timers.test.mjs)
  for f in *.test.mjs; do
    [[ "$f" == background-timers.test.mjs ]] || files+=("$f")
  done
fi

# timeout signals the whole process group on expiry, so every Xvfb, bus and
# program that the test files started goes down with them.
exec timeout --kill-after=30 "${E2E_TIMEOUT:-1800}" \
  node --test --test-concurrency=2 "${files[@]}"
