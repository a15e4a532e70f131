#!/usr/bin/env bash
# The quick checks, in seconds, before a commit: C++ format, the page's and the
# end-to-end tests' lint, the page's types, and that every backend include
# points down the folders' order. Needs what scripts/build.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== C++ format"
git ls-files -- 'backend/*.cpp' 'backend/*.h' | xargs clang-format --dry-run --Werror

echo "== include directions"
cmake -DREPO="$PWD" -P scripts/check-include-directions.cmake

echo "== lint"
npm run --silent lint

echo "== types"
npm run --silent typecheck
