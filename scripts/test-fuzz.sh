#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each from its seed corpus in backend/fuzz/corpus/ for a
# bounded time. Fails on the first crash, leak, sanitizer report or hang; the input
# that caused it is kept in build-fuzz/findings/.
#   FUZZ_SECONDS=60 scripts/test-fuzz.sh [target...]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-fuzz"
seconds=${FUZZ_SECONDS:-60}

bash "$repo/scripts/build-ffmpeg.sh"
cmake -G Ninja -S "$repo/backend/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

if (($#)); then
  targets=("$@")
else
  targets=()
  for exe in "$build"/fuzz_*; do
    [[ -x $exe && -f $exe ]] && targets+=("$(basename "$exe")")
  done
fi

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  seeds="$repo/backend/fuzz/corpus/${target#fuzz_}"
  # New inputs go to a scratch corpus: the seeds in the repository stay as they are.
  work="$build/corpus/${target#fuzz_}"
  rm -rf "$work"
  mkdir -p "$work"
  echo "== $target for ${seconds} s"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" 2>"$build/$target.log" || {
    tail -n 60 "$build/$target.log" >&2
    echo "$target failed; the input is in $build/findings/" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" | tr '\n' ' '
  echo
done
