#!/usr/bin/env bash
# Builds the page and the program: build/backend/bonko. Safe to re-run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh "$@"

source scripts/lib/npm-packages.sh
npm_packages_in .
npm run build

bash scripts/build-ffmpeg.sh
cmake --preset linux-release
cmake --build --preset linux-release
