#!/usr/bin/env bash
# Cross-builds PortAudio, FFmpeg and libebur128 for 64-bit Windows with MinGW,
# from Debian's own source packages, into a prefix the Win32 tests' build links
# against (the audio threads, the decoder, the loudness measurement and the
# PortAudio output and microphone then run under Wine). Debian ships none of
# them built for MinGW.
#
#   scripts/build-win32-audio-libs.sh [prefix]     # default build-win32/audio-libs
#
# Only what the tests need is built: PortAudio's MME host API (its WASAPI one does
# not build with MinGW-w64's headers), and FFmpeg's decoders, demuxers and
# resampler as the Linux program has them (scripts/lib/ffmpeg-audio.sh), and
# libebur128's one C file. The Windows program itself takes them from vcpkg
# (vcpkg.json). BONKO_BUILD_JOBS caps the parallel jobs (all cores by default). About three minutes
# on two cores; skipped when the prefix was built by this same recipe.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$(realpath -m "${1:-$repo/build-win32/audio-libs}")
source "$repo/scripts/lib/prefix-recipe.sh"
recipe=("${BASH_SOURCE[0]}" "$repo/scripts/lib/ffmpeg-audio.sh")

if prefix_is_current "$prefix" "${recipe[@]}"; then
  echo "== Windows PortAudio and FFmpeg already in $prefix"
  exit 0
fi

source "$repo/scripts/lib/debian-source.sh"
source "$repo/scripts/lib/ffmpeg-audio.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/bonko-win32-libs.XXXXXX")
trap 'rm -rf "$work"' EXIT

debian_sources_in "$work" portaudio19 ffmpeg libebur128
portaudio_src=$(debian_source_dir "$work" portaudio19)
ffmpeg_src=$(debian_source_dir "$work" ffmpeg)
ebur128_src=$(debian_source_dir "$work" libebur128)
[[ -n $portaudio_src && -n $ffmpeg_src && -n $ebur128_src ]] || {
  echo "the source packages did not unpack" >&2
  exit 1
}

rm -rf "$prefix"
jobs=${BONKO_BUILD_JOBS:-$(nproc)}
host=x86_64-w64-mingw32

echo "== PortAudio ($(basename "$portaudio_src"))"
(
  cd "$portaudio_src"
  ./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared \
    --with-winapi=wmme >"$work/portaudio-configure.log" 2>&1
  make -j"$jobs" lib/libportaudio.la >"$work/portaudio-make.log" 2>&1
  make install >"$work/portaudio-install.log" 2>&1
) || {
  tail -n 30 "$work"/portaudio-*.log >&2
  exit 1
}

echo "== FFmpeg ($(basename "$ffmpeg_src"))"
(
  cd "$ffmpeg_src"
  ./configure --prefix="$prefix" --target-os=mingw32 --arch=x86_64 --cross-prefix="$host-" \
    --enable-cross-compile --disable-x86asm --disable-debug "${FFMPEG_AUDIO_OPTIONS[@]}" \
    >"$work/ffmpeg-configure.log" 2>&1
  make -j"$jobs" >"$work/ffmpeg-make.log" 2>&1
  make install >"$work/ffmpeg-install.log" 2>&1
) || {
  tail -n 30 "$work"/ffmpeg-*.log >&2
  exit 1
}

echo "== libebur128 ($(basename "$ebur128_src"))"
(
  # MinGW has no sys/queue.h; the library carries its own for that.
  cd "$ebur128_src/ebur128"
  "$host-gcc" -O2 -Iqueue -c ebur128.c -o "$work/ebur128.o"
  mkdir -p "$prefix/lib" "$prefix/include"
  "$host-ar" rcs "$prefix/lib/libebur128.a" "$work/ebur128.o"
  cp ebur128.h "$prefix/include/"
) || exit 1

prefix_mark_current "$prefix" "${recipe[@]}"
echo "== Windows PortAudio, FFmpeg and libebur128 in $prefix"
