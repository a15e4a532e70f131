#!/usr/bin/env bash
# Builds the platform without desktop services (BONKO_PLATFORM=none) in
# build-none/ and runs its test: every factory a platform must provide is there
# and the program's start-up pieces build against it. The whole program builds
# and runs with it too (`cmake --build build-none --target bonko`), which takes
# as long as the ordinary build and is left out here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-ffmpeg.sh
cmake -S . -B build-none -G Ninja -DCMAKE_BUILD_TYPE=Release -DBONKO_PLATFORM=none \
  ${BONKO_DIST_DIR:+-DBONKO_DIST_DIR="$BONKO_DIST_DIR"} >/dev/null
cmake --build build-none --target bonko_platform_none_tests bonko_lib
ctest --test-dir build-none -R NoPlatform --output-on-failure
