# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine: a private X server
# and a throw-away Wine prefix, both in the caller's scratch folder `$work`.
#   start_xvfb           sets DISPLAY and xvfb_pid
#   start_wine_prefix    sets WINEPREFIX and friends, and boots the prefix
#   stop_wine_session    ends only this prefix's server and this X server
# The caller removes `$work` itself.
xvfb_pid=""

# Starts Xvfb on a display number nobody holds. The server picks the number
# itself, taking its lock as it does: a number checked here and then handed to
# it could be taken by another start in between, and a check for its socket
# would then find the other server's.
start_xvfb() {
  local number=""
  mkfifo "$work/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # Written once the server accepts connections; a server that fails closes it unwritten.
  read -r -t 20 number <"$work/xvfb.display" || true
  rm -f "$work/xvfb.display"
  if [[ $number =~ ^[0-9]+$ ]]; then
    export DISPLAY=":$number"
    return 0
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  echo "could not start Xvfb:" >&2
  cat "$work/xvfb.log" >&2 || true
  return 1
}

start_wine_prefix() {
  export WINEPREFIX="$work/prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No .NET or browser engine: their installers would otherwise ask to download.
  # No debugger either: a crash must end the run at once, not wait for one.
  export WINEDLLOVERRIDES="mscoree,mshtml=,winedbg.exe=d"
  local started=$SECONDS
  if ! timeout 300 wine wineboot -i >"$work/wineboot.log" 2>&1; then
    echo "wineboot failed:" >&2
    cat "$work/wineboot.log" >&2
    return 1
  fi
  echo "== Wine prefix ready in $((SECONDS - started)) s"
}

stop_wine_session() {
  # Only this prefix's server and the programs it still runs.
  [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] && timeout 20 wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
