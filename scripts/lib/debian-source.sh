# Sourced by the scripts that build a library from Debian's own source package.
#   debian_sources_in <work-dir> <source-package>...
# Downloads the source packages from the machine's own Debian archives into
# <work-dir>/src and unpacks each there (with Debian's patches applied). The
# archives are read as source lists in a private apt state under <work-dir>, so
# nothing of the system's apt configuration changes and no root is needed.
debian_sources_in() {
  local work=$1
  shift
  local apt_dir="$work/apt" list dsc
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ -f $list ]] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$list" >"$apt_dir/sources/$(basename "$list")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources/from-sources-list.list"
  fi
  local apt_options=(
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)"
  )
  echo "== Fetching Debian's sources of $*"
  # A third-party list without source packages fails its part of the update; the
  # Debian archives are what counts, and the download below says if they failed.
  apt-get "${apt_options[@]}" -qq update || echo "(some source lists could not be read)" >&2
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only "$@")
  for dsc in "$work"/src/*.dsc; do
    (cd "$work/src" && dpkg-source --no-check -x "$(basename "$dsc")" >/dev/null)
  done
}

# The unpacked source folder of <source-package>, or nothing.
#   debian_source_dir <work-dir> <source-package>
debian_source_dir() {
  find "$1/src" -maxdepth 1 -type d -name "$2-*" | head -n1
}
