#!/usr/bin/env bash
# Builds the Debian package from a finished build (default build/), installs it
# with apt, checks and validates the installed files, runs the installed program
# in the end-to-end session, then purges it and checks that nothing is left in
# /usr, /etc or /opt. Runs as root (or through sudo); needs the packages of
# scripts/install-deps.sh --with-tests. Safe to re-run; refuses to run where the
# package is installed already, since purging it would lose the user's copy.
#   scripts/test-package.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
# One byte order for sort, comm and grep.
export LC_ALL=C.UTF-8

package=bonko
app_id=app.bonko.Bonko
icon_sizes=(16 24 32 48 64 128 256 512)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
# Other apt runs on the machine hold the dpkg lock for a while; wait for them.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600)

status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
if [[ -n "$status" && "$status" != not-installed ]]; then
  echo "$package is already on this machine ($status): leaving it alone, nothing tested" >&2
  exit 1
fi
if [[ ! -f "$build/CPackConfig.cmake" || ! -x "$build/backend/bonko" ]]; then
  echo "$build holds no finished build: run scripts/build.sh first" >&2
  exit 1
fi

work=$(mktemp -d -t bonko-package.XXXXXX)
# apt reads the package file as its own unprivileged user.
chmod 755 "$work"
installed_by_us=()
cleanup() {
  if ((${#installed_by_us[@]})); then
    "${apt_get[@]}" purge "${installed_by_us[@]}" >"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== package: build"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack"
}
debs=("$work"/cpack/"${package}"_*.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || fail "cpack made no single ${package}_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Section Maintainer Depends Recommends Description

echo "== package: contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/contents"
cat "$work/contents"
expected=(
  /usr/bin/bonko
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in "${icon_sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for sound in public/music/*.mp3; do
  expected+=("/usr/share/bonko/music/$(basename "$sound")")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/contents" || fail "the package's files differ from the expected list"

# Everything below /usr, /etc and /opt by path and type. Paths that a package
# owns are set aside afterwards, so that another program installed meanwhile is
# not mistaken for something this one left behind.
snapshot() {
  find /usr /etc /opt -xdev -printf '%y %p\n' 2>/dev/null | sort
}
snapshot >"$work/before"

echo "== package: install"
# What apt will install besides the package (dependencies missing here) is
# purged with it afterwards.
"${apt_get[@]}" install -s "$deb" >"$work/plan" 2>&1 || {
  cat "$work/plan" >&2
  fail "apt cannot install $deb"
}
mapfile -t planned < <(awk '$1 == "Inst" {print $2}' "$work/plan")
installed_by_us=("${planned[@]}")
if ((${#planned[@]} > 1)); then
  echo "apt also installs: $(printf '%s ' "${planned[@]}" | sed "s/\b$package\b//")"
fi
"${apt_get[@]}" install "$deb" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "apt-get install"
}

echo "== package: installed files"
for path in "${expected[@]}"; do
  [[ -f "$path" ]] || fail "$path is missing"
done
[[ -x /usr/bin/bonko ]] || fail "/usr/bin/bonko is not executable"
for size in "${icon_sizes[@]}"; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
done
echo "every file in place, every icon of its folder's size"

echo "== package: validators"
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
# The three together: the component's launchable and icon are found beside it.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net "$work/root"

echo "== package: the installed program"
BONKO_BINARY=/usr/bin/bonko BONKO_INSTALLED_BINARY=/usr/bin/bonko E2E_TIMEOUT=600 \
  bash scripts/test-e2e.sh installed-package.test.mjs

echo "== package: purge"
"${apt_get[@]}" purge "${installed_by_us[@]}" >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log" >&2
  fail "apt-get purge"
}
installed_by_us=()
status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
[[ -z "$status" || "$status" == not-installed ]] || fail "$package is still $status"

# The caches that triggers rebuild whenever a package adds or removes icons or
# menu entries stay, rebuilt, after the purge (and may have been created by the
# install): they are left out of the comparison, but must no longer name us.
caches=(/usr/share/icons/hicolor/icon-theme.cache /usr/share/applications/mimeinfo.cache)
for cache in "${caches[@]}"; do
  [[ ! -f "$cache" ]] || ! grep -a -q "$app_id" "$cache" || fail "$cache still names $app_id"
done
snapshot | grep -v -x -F -e "f ${caches[0]}" -e "f ${caches[1]}" >"$work/after"
comm -13 "$work/before" "$work/after" | cut -d' ' -f2- >"$work/new"
left=()
while IFS= read -r path; do
  # Someone else's package, installed meanwhile.
  dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
done <"$work/new"
if ((${#left[@]})); then
  printf '  %s\n' "${left[@]}" >&2
  fail "left behind after the purge"
fi
echo "nothing left behind in /usr, /etc or /opt"
