#!/usr/bin/env bash
# Builds the page and the program: build/backend/bonko. Safe to re-run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh "$@"

# npm ci wipes node_modules, so only run it when the lock file changed.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
npm run build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
