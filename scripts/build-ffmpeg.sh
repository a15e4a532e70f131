#!/usr/bin/env bash
# Builds the FFmpeg the Linux program links statically: Debian's own source
# package, cut down to the audio decoding the program does (scripts/lib/ffmpeg-audio.sh),
# position-independent, into a prefix the CMake build finds (BONKO_FFMPEG_PREFIX,
# by default build-deps/ffmpeg). Debian's shared FFmpeg would bring some ninety
# further libraries (video encoders, SVG, network, ...) for the loader to map and
# bind at every start of a program that stays in the tray all day.
#
#   scripts/build-ffmpeg.sh [prefix]     # default build-deps/ffmpeg
#
# A few minutes on two cores (most of it in the decoders' assembly, which makes
# decoding faster); skipped when the prefix was built by this same recipe.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$(realpath -m "${1:-$repo/build-deps/ffmpeg}")
source "$repo/scripts/lib/prefix-recipe.sh"
recipe=("${BASH_SOURCE[0]}" "$repo/scripts/lib/ffmpeg-audio.sh")

if prefix_is_current "$prefix" "${recipe[@]}"; then
  echo "== FFmpeg already in $prefix"
  exit 0
fi

source "$repo/scripts/lib/debian-source.sh"
source "$repo/scripts/lib/ffmpeg-audio.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/bonko-ffmpeg.XXXXXX")
trap 'rm -rf "$work"' EXIT

debian_sources_in "$work" ffmpeg
ffmpeg_src=$(debian_source_dir "$work" ffmpeg)
[[ -n $ffmpeg_src ]] || {
  echo "the source package did not unpack" >&2
  exit 1
}

rm -rf "$prefix"
echo "== FFmpeg ($(basename "$ffmpeg_src"))"
(
  cd "$ffmpeg_src"
  ./configure --prefix="$prefix" --enable-pic "${FFMPEG_AUDIO_OPTIONS[@]}" \
    >"$work/ffmpeg-configure.log" 2>&1
  make -j"$(nproc)" >"$work/ffmpeg-make.log" 2>&1
  make install >"$work/ffmpeg-install.log" 2>&1
) || {
  tail -n 30 "$work"/ffmpeg-*.log >&2
  exit 1
}

prefix_mark_current "$prefix" "${recipe[@]}"
echo "== FFmpeg in $prefix"
