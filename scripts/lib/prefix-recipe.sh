# Sourced by the scripts that build libraries into a prefix of their own, so that
# a re-run skips a prefix the same recipe already built. The recipe is the
# script and the files of build options it sources.
#   prefix_is_current <prefix> <recipe file>...     true when that recipe built it
#   prefix_mark_current <prefix> <recipe file>...   after a successful build
recipe_hash() {
  cat "$@" | sha256sum | cut -d' ' -f1
}

prefix_is_current() {
  local prefix=$1
  shift
  [[ -f $prefix/built-by && $(cat "$prefix/built-by") == "$(recipe_hash "$@")" ]]
}

prefix_mark_current() {
  local prefix=$1
  shift
  recipe_hash "$@" >"$prefix/built-by"
}
