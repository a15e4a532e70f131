#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Bonko needs.
# Safe to re-run: apt-get skips what is already there.
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev
  libqt6webenginecore6-bin libgl-dev
  libx11-dev libxss-dev libxcb1-dev libudev-dev
  libwayland-dev libwayland-bin wayland-protocols  # the compositor idle notification, generated at build time
  portaudio19-dev libasound2-dev libpulse-dev
  libebur128-dev  # each sound's loudness (audio/loudness_meter)
  make nasm  # the static FFmpeg built from Debian's source package (build-ffmpeg.sh)
  nlohmann-json3-dev libgtest-dev libgmock-dev
  python3
  dpkg-dev file  # dpkg-source (build-ffmpeg.sh); cpack -G DEB: dpkg-shlibdeps and the ELF check before it
)

TEST_PACKAGES=(
  xvfb xauth xdotool x11-utils python3-xlib
  dbus pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
  sox espeak-ng lame imagemagick ffmpeg
  mingw-w64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  nsis  # makensis: the Windows installer, run under Wine (scripts/test-installer.sh)
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev  # headers for check-windows-sources.sh
  procps psmisc
  umockdev libumockdev-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream
  at-spi2-core  # the accessibility bus a screen reader reads the program over (accessibility-tree.test.mjs)
  gsettings-desktop-schemas  # GNOME's enable-animations and high-contrast, read by the program (reduced-motion, desktop-contrast tests)
  libsm-dev libice-dev  # the stand-in session manager of the log-out test
  mutter kwin-wayland plasma-wayland-protocols  # the real compositors' idle time test (KWin's fake-input protocol)
  qt6-wayland  # the program as a Wayland client with no X server
  python3-fonttools  # scripts/make-emoji-font.py; it fetches the emoji font's package itself, never installed
  fuse3 libfuse3-dev  # the slow file system that plays a sound from a mount that hangs
  python3-gi  # launching the autostart entry through GLib, as desktops do
  libglib2.0-bin  # gsettings: the tool the program reads GNOME's settings with (visual bell, animations, high contrast)
)

want=("${BUILD_PACKAGES[@]}")
# A machine may carry its own Node.js build that bundles npm; Debian's npm would conflict with it.
command -v npm >/dev/null 2>&1 || want+=(nodejs npm)
if [[ "${1:-}" == "--with-tests" ]]; then
  want+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
