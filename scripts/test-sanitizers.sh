#!/usr/bin/env bash
# Builds the C++ unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them once. Any sanitizer report fails the run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${ASAN_BUILD_DIR:-$repo/build-asan}"

bash "$repo/scripts/build-ffmpeg.sh"
# The flags are the linux-asan preset's (CMakePresets.json).
(cd "$repo" && cmake --preset linux-asan -B "$build" \
  -DBONKO_DIST_DIR="${BONKO_DIST_DIR:-$repo/dist}" >/dev/null)
cmake --build "$build" --target bonko_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$repo/backend/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
# One process for the whole suite: much quicker than a process per test.
"$build/backend/tests/bonko_tests" --gtest_brief=1
