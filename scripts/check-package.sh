#!/usr/bin/env bash
# Checks a package that scripts/package.sh built: lintian on it and on its .changes, every file
# that the build installs present in it, nothing for all users' autostart, the installed desktop
# entry and AppStream metadata valid and the icon found, then the end-to-end tests run against
# the program unpacked from it.
# Usage: scripts/check-package.sh DEB [extra ctest arguments]
# The end-to-end test programs come from the build tree ${QOZVAR_BUILD_DIR:-build}, as
# scripts/test.sh leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "$1")
shift
build_dir=${QOZVAR_BUILD_DIR:-build}
changes=${deb%.deb}.changes
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qoz-var-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "== lintian"
lintian --pedantic --fail-on error,warning "$changes" "$deb"

echo "== package contents"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
DESTDIR="$scratch/installed" cmake --install "$build_dir" --prefix /usr >/dev/null
# Manual pages are compressed in the package.
missing=$(comm -23 \
  <(cd "$scratch/installed" && find . ! -type d | sed 's|^\(\./usr/share/man/.*\)\.gz$|\1|' | sort) \
  <(cd "$root" && find . ! -type d | sed 's|\.gz$||' | sort))
if [ -n "$missing" ]; then
  echo "installed by the build but not in the package:" >&2
  echo "$missing" >&2
  exit 1
fi
if [ -e "$root/etc/xdg/autostart" ]; then
  echo "the package starts the program at every user's login (etc/xdg/autostart)" >&2
  exit 1
fi

echo "== desktop entry and AppStream metadata"
# desktop-file-validate ends with status 0 after warnings and hints: any word from it fails.
report=$(desktop-file-validate "$root/usr/share/applications/com.tamo.Qoz-Var.desktop")
if [ -n "$report" ]; then
  echo "$report" >&2
  exit 1
fi
appstreamcli validate --no-net --no-color "$root/usr/share/metainfo/com.tamo.Qoz-Var.metainfo.xml"
appstreamcli compose --no-net --no-color --origin=qoz-var --result-root="$scratch/catalog" \
  "$root" >"$scratch/compose.log"
if ! zcat "$scratch"/catalog/usr/share/swcatalog/xml/qoz-var.xml.gz | grep -q '<icon type="cached"'; then
  cat "$scratch/compose.log" >&2
  echo "appstreamcli compose found no icon for the component" >&2
  exit 1
fi

echo "== end-to-end tests of the unpacked program"
# The fixture that installs the build tree is left out: the tests run $root/usr/bin/qoz-var.
QOZVAR_E2E_PREFIX="$root/usr" ctest --test-dir "$build_dir" --output-on-failure \
  -L e2e -LE slow -E '^e2e[.]install$' --fixture-exclude-setup qozvar_installed -j"$(nproc)" "$@"
