# Sourced by the scripts that need a folder's npm packages.
#   npm_packages_in <folder>
# `npm ci` wipes node_modules and downloads everything again, so it runs only when
# the lock file is newer than the last install (or there was none).
npm_packages_in() {
  local folder=$1
  if [[ ! -f $folder/node_modules/.package-lock.json ||
        $folder/package-lock.json -nt $folder/node_modules/.package-lock.json ]]; then
    (cd "$folder" && npm ci --no-audit --no-fund)
  fi
}
