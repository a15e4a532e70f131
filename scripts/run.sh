#!/usr/bin/env bash
# Builds Bonko and starts it. It lives in the tray; the window shows after the splash.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# Lets a build-tree run find the built-in sounds in public/music.
export BONKO_BACKEND_DIR="$PWD/backend"
exec build/backend/bonko "$@"
