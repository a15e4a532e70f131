#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
# page lint and unit tests, C++ format check and unit tests (also under the
# address and undefined-behaviour sanitizers, and under the thread sanitizer),
# the fuzz targets, the Win32 code under Wine, the Windows installer under
# Wine, every source of the Windows
# program type-checked with the MinGW compiler, the platform without desktop
# services, the end-to-end tests against the real program, and the Debian
# package (built, installed, run and purged).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh --with-tests

echo "== page: lint and unit tests"
npm run lint
npm test

echo "== backend: format check"
git ls-files -- 'backend/*.cpp' 'backend/*.h' | xargs clang-format --dry-run --Werror

echo "== backend: unit tests"
ctest --test-dir build --output-on-failure

echo "== backend: unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, then ThreadSanitizer"
bash scripts/test-sanitizers.sh

echo "== backend: fuzz targets, about a minute each"
bash scripts/test-fuzz.sh

echo "== Win32 code under Wine"
bash scripts/test-wine.sh

echo "== Windows installer: built with makensis, installed, upgraded and uninstalled under Wine"
bash scripts/test-installer.sh

echo "== Windows program's sources: type-checked with the MinGW compiler"
bash scripts/check-windows-sources.sh

echo "== the platform without desktop services: built and its test run"
bash scripts/test-platform-none.sh

echo "== end-to-end"
bash scripts/test-e2e.sh

echo "== Debian package: build, install, run the installed program, purge"
bash scripts/test-package.sh build
