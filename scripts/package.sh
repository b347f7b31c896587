#!/usr/bin/env bash
# Builds the Debian package (debian/, dpkg-buildpackage -b) from a copy of the source tree in a
# scratch folder outside it, so the tree stays clean. Installs what the build needs first.
# Usage: scripts/package.sh [FOLDER]   (default: a new folder under ${TMPDIR:-/tmp})
# The last line printed is the path of the .deb; the .changes, .buildinfo and the debug symbols'
# package lie beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

out_dir=${1:-$(mktemp -d "${TMPDIR:-/tmp}/qoz-var-package.XXXXXX")}
mkdir -p "$out_dir"
# apt reads a local .deb as its own unprivileged user.
chmod 755 "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
version=$(dpkg-parsechangelog -S Version)
source_dir="$out_dir/qoz-var-$version"
rm -rf "$source_dir"
mkdir "$source_dir"
# The files git knows and the new ones it does not ignore: no build trees, no editor leftovers.
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -c | tar -x -C "$source_dir"

jobs=${QOZVAR_JOBS:-$(nproc)}
log="$out_dir/build.log"
if ! (cd "$source_dir" && dpkg-checkbuilddeps && \
      DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "package.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
rm -rf "$source_dir"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
echo "$out_dir/qoz-var_${version}_${arch}.deb"
