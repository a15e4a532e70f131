#!/usr/bin/env bash
# Builds the Windows installer from the program's own CPack configuration with
# Debian's makensis, its payload from the MinGW build (a stand-in bonko.exe in
# place of the Qt program, see backend/tests/platform/win32/installer_stand_in.cpp),
# and runs it under Wine as a user would, in a throw-away Wine prefix on a private
# X server: install, start Bonko and turn its autostart on, install again over the
# running Bonko (an upgrade), uninstall; after each step, what must be there is
# there and what must be gone is gone.
# Needs what `scripts/install-deps.sh --with-tests` installs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build-win32"

# A build folder from when the Win32 tests were a project of their own names
# another source folder; CMake would refuse it.
if [[ -f $build/CMakeCache.txt ]] &&
  ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$repo" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
echo "== Building the stand-in bonko.exe in $build"
(cd "$repo" && cmake --preset win32-tests-mingw >/dev/null &&
  cmake --build --preset win32-tests-mingw --target bonko_installer_stand_in)

source "$repo/scripts/lib/wine-session.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bonko-installer.XXXXXX")
stand_in_pid=""
cleanup() {
  stop_wine_session
  # The stand-in's wine process ends with the prefix's server; this only reaps it.
  [[ -n $stand_in_pid ]] && { kill "$stand_in_pid" 2>/dev/null || true; wait "$stand_in_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
check() { # check <description> <command...>
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

echo "== CPack's config, read as CMake 4 reads it (no old escape rules)"
printf 'cmake_policy(SET CMP0010 NEW)\ninclude("%s")\n' "$build/CPackConfig.cmake" >"$work/read-config.cmake"
check "CPackConfig.cmake reads without invalid escapes" cmake -P "$work/read-config.cmake"

# Two installers of the one configuration: the first also carries a file that the
# second no longer has, which an upgrade must not leave behind.
old_file=left-by-the-previous-version.txt
echo "== Building the installers with makensis"
declare -A installers
for which in first second; do
  if [[ $which == first ]]; then export BONKO_INSTALLER_OLD_FILE=$old_file; else unset BONKO_INSTALLER_OLD_FILE; fi
  if ! cpack -G NSIS --config "$build/CPackConfig.cmake" -B "$work/$which" >"$work/cpack-$which.log" 2>&1; then
    cat "$work/cpack-$which.log" >&2
    find "$work/$which" -name NSISOutput.log -exec tail -n 40 {} \; >&2
    exit 1
  fi
  installer=$(find "$work/$which" -maxdepth 1 -name 'bonko-*.exe' | head -n1)
  [[ -n $installer ]] || { echo "cpack made no installer" >&2; exit 1; }
  installers[$which]=$installer
done
unset BONKO_INSTALLER_OLD_FILE

start_xvfb
echo "== Xvfb on $DISPLAY, Wine prefix in $work/prefix"
start_wine_prefix

windows_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_env LOCALAPPDATA)
start_menu_programs="$(windows_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
all_users_programs="$(windows_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs"
install_dir_win="$local_app_data\\Programs\\Bonko"
install_dir=$(winepath -u "$install_dir_win" 2>/dev/null)
start_menu=$(winepath -u "$start_menu_programs\\Bonko" 2>/dev/null)
all_users_start_menu=$(winepath -u "$all_users_programs\\Bonko" 2>/dev/null)
bonko="$install_dir_win\\bin\\bonko.exe"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Bonko'
machine_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Bonko'
install_key='HKCU\Software\bonko\Bonko'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
reg_has() { # reg_has <key> [value]
  if [[ $# -eq 2 ]]; then
    wine reg query "$1" /v "$2" >/dev/null 2>&1
  else
    wine reg query "$1" >/dev/null 2>&1
  fi
}
reg_lacks() { ! reg_has "$@"; }
is_file() { [[ -f $1 ]]; }
is_missing() { [[ ! -e $1 ]]; }

run_installer() { # run_installer <installer> <step>
  local status=0
  timeout 300 wine "$1" /S >"$work/$2.log" 2>&1 || status=$?
  check "$2: the installer exits 0 (it exited $status)" test "$status" -eq 0
}

echo "== Install, silently, for the user"
run_installer "${installers[first]}" install
check "the program is in %LOCALAPPDATA%\\Programs\\Bonko\\bin" is_file "$install_dir/bin/bonko.exe"
check "the uninstaller is beside it" is_file "$install_dir/Uninstall.exe"
check "the Start-menu shortcut is in the user's Start menu" is_file "$start_menu/Bonko.lnk"
check "no Start-menu folder for all users" is_missing "$all_users_start_menu"
check "the uninstall entry is the user's" reg_has "$uninstall_key" UninstallString
check "no uninstall entry for the machine" reg_lacks "$machine_uninstall_key"
check "the installed tree has everything the program needs to start" \
  cmake -DSTAGE="$install_dir" -P "$repo/backend/packaging/windows/check-stage.cmake"

echo "== Start Bonko and turn its autostart on"
wine "$bonko" >"$work/stand-in.log" 2>&1 &
stand_in_pid=$!
answered=false
for _ in $(seq 1 120); do
  kill -0 "$stand_in_pid" 2>/dev/null || break
  if wine "$bonko" --status >/dev/null 2>&1; then
    answered=true
    break
  fi
  sleep 1
done
check "the started Bonko answers on its one-instance channel" $answered
check "autostart turned on through the program's Run-key code" wine "$bonko" --stand-in-autostart=on
check "the Run value is written" reg_has "$run_key" Bonko
# What Windows keeps once the user has switched the entry in Task Manager.
wine reg add "$approved_key" /v Bonko /t REG_BINARY /d 020000000000000000000000 /f >/dev/null 2>&1
check "the StartupApproved value is there" reg_has "$approved_key" Bonko

echo "== Install again over the running Bonko (an upgrade)"
run_installer "${installers[second]}" upgrade
stopped=false
for _ in $(seq 1 600); do
  if ! kill -0 "$stand_in_pid" 2>/dev/null; then
    stopped=true
    break
  fi
  sleep 0.1
done
stand_in_status=-1
if $stopped; then
  stand_in_status=0
  wait "$stand_in_pid" || stand_in_status=$?
  stand_in_pid=""
fi
check "the running Bonko has ended" $stopped
check "it was asked to quit and did (exit status $stand_in_status), not ended by force" \
  test "$stand_in_status" -eq 0
check "it heard the quit request on its channel" grep -q "asked to quit" "$work/stand-in.log"
check "the program is installed" is_file "$install_dir/bin/bonko.exe"
check "the previous version's file that this one lacks is gone" is_missing "$install_dir/bin/$old_file"
check "the uninstall entry is still the user's" reg_has "$uninstall_key" UninstallString
check "the user's autostart survives the upgrade" reg_has "$run_key" Bonko
check "the Start-menu shortcut is still there" is_file "$start_menu/Bonko.lnk"

echo "== Uninstall, silently"
status=0
timeout 300 wine "$install_dir_win\\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || status=$?
check "the uninstaller exits 0 (it exited $status)" test "$status" -eq 0
# The uninstaller runs on from a copy of itself in the temporary folder, so that
# it can remove its own file; it has finished when no program of the prefix runs.
timeout 300 wineserver -w || fail "the uninstaller did not finish"
check "no installed files are left" is_missing "$install_dir"
check "no Start-menu folder is left" is_missing "$start_menu"
check "no uninstall entry is left" reg_lacks "$uninstall_key"
check "no install-folder key is left" reg_lacks "$install_key"
check "no Run value is left" reg_lacks "$run_key" Bonko
check "no StartupApproved value is left" reg_lacks "$approved_key" Bonko

if ((failures > 0)); then
  echo "$failures installer check(s) failed; the installers' logs:" >&2
  for log in "$work"/install.log "$work"/upgrade.log "$work"/stand-in.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
fi
echo "== The installer installs, upgrades over a running Bonko and uninstalls cleanly"
