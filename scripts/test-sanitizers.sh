#!/usr/bin/env bash
# Builds the C++ unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs them once, then with ThreadSanitizer into build-tsan/
# (with the tests of the sound server's clients and of the udev watcher, whose
# libraries run threads of their own) and runs them again. Any sanitizer report
# fails the run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${ASAN_BUILD_DIR:-$repo/build-asan}"
tsan_build="${TSAN_BUILD_DIR:-$repo/build-tsan}"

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

echo "== backend: unit tests under ThreadSanitizer"
# The flags are the linux-tsan preset's. Only the test executables are built:
# the unit tests, the sound server's clients against a private server, and the
# udev watcher's tests, which run the USB thread's watcher on a thread of its
# own (each where its tools are installed). About a minute on two cores, and
# seconds to run.
(cd "$repo" && cmake --preset linux-tsan -B "$tsan_build" \
  -DBONKO_DIST_DIR="${BONKO_DIST_DIR:-$repo/dist}" >/dev/null)
# Read whole first: `grep -q` leaving a pipe early would fail it under pipefail.
targets=$(cmake --build "$tsan_build" --target help)
extra_targets=()
for target in bonko_pulse_tests bonko_udev_tests bonko_udev_netlink_tests; do
  if grep -q "^$target:" <<<"$targets"; then
    extra_targets+=("$target")
  fi
done
cmake --build "$tsan_build" --target bonko_tests "${extra_targets[@]}"

# Every report is printed (halt_on_error=0) and any one makes the process end
# with status 66. The sound server's client library, libudev and Qt are not
# built with the sanitizer: it still sees their locks and threads, but not their
# own atomic operations, so the copies they make through its interceptors
# (memcpy, recvmsg, getrandom) into memory they recycle between threads looked
# like races inside them. ignore_noninstrumented_modules leaves out only those
# copies made by such a library; every access of our own code, callbacks on the
# libraries' threads included, is checked, and there is no suppression list.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
# GCC 12's ThreadSanitizer cannot place its shadow memory beside a heap
# randomised over more than 28 bits (newer kernels' default): without address
# randomisation it always can. Where the container forbids that, it runs as is.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
"${no_aslr[@]}" "$tsan_build/backend/tests/bonko_tests" --gtest_brief=1
if ((${#extra_targets[@]})); then
  # One process per test, as ctest runs them (umockdev gives each its own testbed).
  "${no_aslr[@]}" ctest --test-dir "$tsan_build" --output-on-failure -R '^(Udev|PrivateSoundServer)'
fi
