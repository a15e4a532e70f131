#!/usr/bin/env bash
# Cross-builds PortAudio and FFmpeg for 64-bit Windows with MinGW, from Debian's
# own source packages, into a prefix the Win32 tests' build links against (the
# audio threads, the decoder and the PortAudio output and microphone then run
# under Wine). Debian ships neither library built for MinGW.
#
#   scripts/build-win32-audio-libs.sh [prefix]     # default build-win32/audio-libs
#
# Only what the tests need is built: PortAudio's MME host API (its WASAPI one does
# not build with MinGW-w64's headers), FFmpeg's decoders and demuxers for MP3, WAV,
# FLAC, Ogg Vorbis and AAC in MP4, and its resampler. The Windows program itself
# takes both from vcpkg (vcpkg.json). About three minutes on two cores; skipped
# when the prefix was built by this same script.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=$(realpath -m "${1:-$repo/build-win32/audio-libs}")
stamp="$prefix/built-by"
recipe=$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)

if [[ -f $stamp && $(cat "$stamp") == "$recipe" ]]; then
  echo "== Windows PortAudio and FFmpeg already in $prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bonko-win32-libs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The machine's own Debian archives, as source lists in a private apt state, so
# nothing of the system's apt configuration changes.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for list in /etc/apt/sources.list.d/*.sources; do
  [[ -f $list ]] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources/$(basename "$list")"
done
if [[ -f /etc/apt/sources.list ]]; then
  sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources/from-sources-list.list"
fi
apt_options=(
  -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
)
echo "== Fetching Debian's sources of PortAudio and FFmpeg"
# A third-party list without source packages fails its part of the update; the
# Debian archives are what counts, and the download below says if they failed.
apt-get "${apt_options[@]}" -qq update || echo "(some source lists could not be read)" >&2
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only portaudio19 ffmpeg)
for dsc in "$work"/src/*.dsc; do
  (cd "$work/src" && dpkg-source --no-check -x "$(basename "$dsc")" >/dev/null)
done
portaudio_src=$(find "$work/src" -maxdepth 1 -type d -name 'portaudio19-*' | head -n1)
ffmpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'ffmpeg-*' | head -n1)
[[ -n $portaudio_src && -n $ffmpeg_src ]] || {
  echo "the source packages did not unpack" >&2
  exit 1
}

rm -rf "$prefix"
jobs=$(nproc)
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
    --enable-cross-compile --enable-static --disable-shared --disable-programs --disable-doc \
    --disable-autodetect --disable-x86asm --disable-debug --disable-network \
    --disable-everything --disable-avdevice --disable-avfilter --disable-swscale \
    --disable-postproc \
    --enable-decoder=mp3,mp3float,pcm_s16le,pcm_s24le,pcm_s32le,pcm_f32le,pcm_u8,flac,vorbis,aac \
    --enable-demuxer=mp3,wav,flac,ogg,mov,aac \
    --enable-parser=mpegaudio,flac,vorbis,aac >"$work/ffmpeg-configure.log" 2>&1
  make -j"$jobs" >"$work/ffmpeg-make.log" 2>&1
  make install >"$work/ffmpeg-install.log" 2>&1
) || {
  tail -n 30 "$work"/ffmpeg-*.log >&2
  exit 1
}

echo "$recipe" >"$stamp"
echo "== Windows PortAudio and FFmpeg in $prefix"
