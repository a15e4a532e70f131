#!/usr/bin/env bash
# Cross-builds the Windows unit tests with MinGW into build-win32/ (PortAudio and
# FFmpeg cross-built for them first) and runs them under Wine, on a private X
# server, with a private sound server and in a throw-away Wine prefix.
# Needs what `scripts/install-deps.sh --with-tests` installs.
#
#   scripts/test-wine.sh [gtest arguments...]
#
# Exits with the test run's status (124 if it timed out).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-win32"
test_exe="$build/backend/tests/platform/win32/bonko_win32_tests.exe"

# A build folder from when these tests were a project of their own names another
# source folder; CMake would refuse it.
if [[ -f $build/CMakeCache.txt ]] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$repo" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

# PortAudio and FFmpeg for Windows, so that the audio threads are built and tested too.
"$repo/scripts/build-win32-audio-libs.sh" "$build/audio-libs"

echo "== Building the Windows tests in $build"
(cd "$repo" && cmake --preset win32-tests-mingw >/dev/null && cmake --build --preset win32-tests-mingw)

source "$repo/scripts/lib/wine-session.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bonko-wine.XXXXXX")
pulse_pid=""

cleanup() {
  stop_wine_session
  if [[ -n $pulse_pid ]]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A sound server of the tests' own, which Wine's audio driver reaches: the default
# output is a null sink (and a second one has a name longer than Windows' old
# sound API keeps, as many real devices have) and the default recording device a steady tone, so the
# PortAudio output and microphone run on devices without touching the machine's.
start_pulseaudio() {
  local pulse_dir="$work/pulse" waited
  mkdir -p "$pulse_dir/runtime"
  chmod 700 "$pulse_dir/runtime"
  printf '%s\n' \
    "load-module module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
    "load-module module-null-sink sink_name=bonko_wine_sink" \
    "load-module module-null-sink sink_name=bonko_wine_second sink_properties=device.description=Second_output_with_a_name_over_31_characters" \
    "load-module module-sine-source source_name=bonko_wine_tone frequency=440" \
    "set-default-sink bonko_wine_sink" \
    "set-default-source bonko_wine_tone" >"$pulse_dir/server.pa"
  export PULSE_SERVER="unix:$pulse_dir/native"
  HOME="$pulse_dir" XDG_RUNTIME_DIR="$pulse_dir/runtime" XDG_CONFIG_HOME="$pulse_dir/config" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --log-target=stderr -F "$pulse_dir/server.pa" >"$work/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for waited in $(seq 1 200); do
    kill -0 "$pulse_pid" 2>/dev/null || break
    if pactl info >/dev/null 2>&1; then
      export BONKO_TEST_AUDIO_DEVICES=1
      return 0
    fi
    sleep 0.1
  done
  echo "could not start PulseAudio:" >&2
  cat "$work/pulseaudio.log" >&2 || true
  return 1
}

start_xvfb
start_pulseaudio
echo "== Xvfb on $DISPLAY, PulseAudio on $PULSE_SERVER, Wine prefix in $work/prefix"

start_wine_prefix

status=0
timeout 300 wine "$test_exe" --gtest_color=no "$@" || status=$?
if ((status == 124)); then
  echo "the Windows tests timed out" >&2
fi
exit "$status"
