#!/usr/bin/env bash
# The package on a clean Debian 12, in two steps:
#  1. piuparts' install and purge test;
#  2. a minimal Debian 12 chroot (debootstrap) in which apt installs the package without its
#     Recommends: no Qt Multimedia may come with it, and the installed tray must start, show
#     its menu to the tray host of a private virtual desktop over D-Bus, open its About box
#     (silent) and quit from its menu.
#     Prints what apt counts with and without Recommends: packages, download, disk.
# Needs root and Debian's archive, found among the machine's apt sources (QOZVAR_DEBIAN_MIRROR
# overrides it). About two minutes. The desktop tools come from the build tree
# ${QOZVAR_BUILD_DIR:-build}, as scripts/test.sh leaves it.
# Usage: scripts/piuparts.sh DEB    (scripts/package.sh prints the path of the .deb)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=rig-common.sh
. scripts/rig-common.sh

[ $# -eq 1 ] || die "usage: scripts/piuparts.sh DEB"
deb=$(realpath "$1")
suite=bookworm
tools=$root/${QOZVAR_BUILD_DIR:-build}/tests/support/desktop
[ "$(id -u)" -eq 0 ] || die "needs root, for debootstrap and chroot"
for program in piuparts debootstrap; do
  command -v "$program" >/dev/null || die "no $program: run scripts/install-deps.sh test"
done
[ -x "$tools/qozvar-dbusmenu" ] && [ -x "$tools/qozvar-xtool" ] || die "no $tools (build first)"
mirror=${QOZVAR_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
  'Identifier: Packages' | awk -v suite="$suite" '$2 == suite {print $1; exit}')}
[ -n "$mirror" ] || die "no $suite archive among apt's sources: set QOZVAR_DEBIAN_MIRROR"

# The logs stay in $work; the chroot goes once nothing is mounted in it.
work=$(mktemp -d "${TMPDIR:-/tmp}/qoz-var-piuparts.XXXXXX")
target=$work/chroot
desktop=$work/desktop
dir=$desktop  # where rig-common.sh's helpers keep their files
tray_pid=
mounts=()
cleanup() {
  [ -z "$tray_pid" ] || kill "$tray_pid" 2>/dev/null || true
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" || true; done
  scripts/virtual-desktop.sh stop "$desktop" >/dev/null 2>&1 || true
  # A bind mount left in place would let rm reach the host's own files.
  if grep -q " $target/" /proc/self/mounts; then
    echo "piuparts.sh: $target still has mounts; left in place" >&2
  else
    rm -rf "$target"
  fi
}
trap cleanup EXIT

echo "== piuparts: install and purge on a clean Debian 12"
if ! piuparts -d "$suite" -m "$mirror" --no-upgrade-test -l "$work/piuparts.log" "$deb" \
  >/dev/null 2>&1; then
  tail -n 40 "$work/piuparts.log" >&2
  die "piuparts failed; the whole log is $work/piuparts.log"
fi
grep -o 'PASS: .*' "$work/piuparts.log"

echo "== apt-get install --no-install-recommends on a clean Debian 12 (minbase)"
debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  die "debootstrap failed; see $work/debootstrap.log"
in_chroot() {
  chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}
package=/tmp/${deb##*/}
cp "$deb" "$target$package"
in_chroot apt-get update >"$work/apt.log" 2>&1 || die "apt-get update failed; see $work/apt.log"
# apt's own count of what each choice installs, read from the question it is told to refuse
# (and so ends with status 1).
for choice in --install-recommends --no-install-recommends; do
  summary=$({ in_chroot apt-get install --assume-no "$choice" "$package" 2>&1 || true; } | sed -n \
    -e 's/^.* upgraded, \([0-9]*\) newly installed.*/\1 packages/p' \
    -e 's/^Need to get \([^ /]* [kMG]*B\).* of archives\./\1 to download/p' \
    -e 's/^After this operation, \(.*\) of additional disk space will be used\./\1 on disk/p' |
    paste -sd, - | sed 's/,/, /g')
  echo "  $choice: $summary"
done
in_chroot apt-get install -y --no-install-recommends "$package" >>"$work/apt.log" 2>&1 ||
  die "the package did not install; see $work/apt.log"
multimedia=$(in_chroot dpkg-query -W -f '${Package}\n' | grep -E 'multimedia|^libgstreamer' || true)
[ -z "$multimedia" ] || die "Qt Multimedia came without the Recommends: $multimedia"
echo "  no Qt Multimedia installed"

echo "== the installed tray, started in the chroot, on a private virtual desktop"
eval "$(scripts/virtual-desktop.sh start "$desktop" --outputs 2 --tools "$tools")"
# The chroot sees the desktop's X socket, its files and its bus socket at the same paths.
bus_socket=${DBUS_SESSION_BUS_ADDRESS#unix:path=}
bus_socket=${bus_socket%%,*}
share() {
  if [ -d "$1" ]; then mkdir -p "$target$1"; else touch "$target$1"; fi
  mount --bind "$1" "$target$1"
  mounts+=("$target$1")
}
mount -t proc proc "$target/proc"
mounts+=("$target/proc")
share /tmp/.X11-unix
share "$desktop"
share "$bus_socket"
chroot "$target" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$HOME" \
  DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" \
  XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" qoz-var >"$work/qoz-var.log" 2>&1 &
tray_pid=$!
menu_has_quit() { "$tools/qozvar-dbusmenu" text | grep -q '^Quit'; }
wait_for 20 menu_has_quit || { cat "$work/qoz-var.log" >&2; die "the tray showed no menu"; }
echo "  the tray's menu: $("$tools/qozvar-dbusmenu" text | grep -c '^[^ ]') entries"
# The About box plays its sound through the module that Qt Multimedia, not installed here,
# would serve: the box opens all the same, silent.
about_open() {
  "$tools/qozvar-xtool" windows | awk -v pid="$tray_pid" '$2 == pid && $7 == "top"' | grep -q .
}
"$tools/qozvar-dbusmenu" click "About Qoz-Var..."
wait_for 10 about_open || { cat "$work/qoz-var.log" >&2; die "the About box did not open"; }
echo "  the About box opened; the program says: $(grep -m 1 'No sound' "$work/qoz-var.log")"
"$tools/qozvar-dbusmenu" click Quit
status=0
wait "$tray_pid" || status=$?
tray_pid=
[ "$status" -eq 0 ] || { cat "$work/qoz-var.log" >&2; die "the tray ended with status $status"; }
echo "  it quit from its menu with status 0; logs are in $work"
