#!/usr/bin/env bash
# Checks every backend source that goes into the Windows program with the MinGW
# compiler: full parsing and type checking (-fsyntax-only), against this machine's
# Qt 6, PortAudio, FFmpeg and libebur128 headers. There is no Qt for Windows here to link
# against; this catches a wrong include, a POSIX call, a wide/narrow string mix-up
# or a misused Win32 API in the files no Linux build compiles, before a Windows
# build does. The files that need no Qt are built and run under Wine as well
# (scripts/test-wine.sh).
#   scripts/check-windows-sources.sh [file.cpp ...]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
qt=/usr/include/x86_64-linux-gnu/qt6
arch_include=/usr/include/x86_64-linux-gnu

# Only the libraries' own folders are put on the path: the host's /usr/include
# would shadow MinGW's C and C++ headers.
headers=$(mktemp -d "${TMPDIR:-/tmp}/bonko-win-headers.XXXXXX")
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/nlohmann "$headers/nlohmann"
ln -s /usr/include/portaudio.h "$headers/portaudio.h"
ln -s /usr/include/ebur128.h "$headers/ebur128.h"
for library in libavformat libavcodec libavutil libswresample; do
  ln -s "$arch_include/$library" "$headers/$library"
done

# The version header CMake generates from the top CMakeLists.txt's project() line.
version=$(sed -nE 's/^project\(Bonko VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$repo/CMakeLists.txt")
IFS=. read -r major minor patch <<<"$version"
sed -e "s/@Bonko_VERSION@/$version/" -e "s/@Bonko_VERSION_MAJOR@/$major/" \
  -e "s/@Bonko_VERSION_MINOR@/$minor/" -e "s/@Bonko_VERSION_PATCH@/$patch/" \
  "$repo/backend/src/bonko_version.h.in" >"$headers/bonko_version.h"

includes=(-I"$repo/backend/src" -isystem "$headers" -isystem "$qt")
for module in QtCore QtGui QtWidgets QtNetwork QtQml QtQuick QtWebEngineCore QtWebEngineWidgets \
  QtWebChannel; do
  includes+=(-isystem "$qt/$module")
done

if (($#)); then
  files=("$@")
else
  # Everything but the Linux and POSIX platform code.
  mapfile -t files < <(cd "$repo" && find backend/src -name '*.cpp' |
    grep -vE '_linux\.cpp$|/platform/(linux|none|posix)/' | sort)
fi

failed=0
for file in "${files[@]}"; do
  if ! "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    "${includes[@]}" "$repo/${file#"$repo"/}" 2>"$headers/errors"; then
    echo "FAIL $file" >&2
    head -30 "$headers/errors" >&2
    failed=$((failed + 1))
  fi
done
echo "== Windows sources checked: ${#files[@]}, failed: $failed"
((failed == 0))
