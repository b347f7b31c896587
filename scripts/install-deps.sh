#!/usr/bin/env bash
# Installs the Debian packages that one job on Qoz-Var needs, on Debian 12:
#   run        building the program and showing it on the private X desktop (scripts/run.sh)
#   run-gnome  building it and showing it on a private GNOME display server (run.sh --gnome)
#   package    building the Debian package (scripts/package.sh)
#   test       everything: all the tests' servers, desktops and panels, fuzzing, sanitizers and
#              the package's checks (scripts/test.sh, CI); the default
# Usage: scripts/install-deps.sh [run|run-gnome|package|test]
# Asks for nothing when all is there; otherwise installs what is missing as root, through sudo
# when started as a user, and says which packages to install when neither is possible. Safe to
# run again. apt's output goes to a log whose path it prints.
set -euo pipefail

job=${1:-test}

# Building the program, the test programs and the benchmarks.
build=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # X11 RandR display back end
  libx11-dev libxrandr-dev
  # manufacturers' names to their codes (pnp.ids), read at run time when present, so that a
  # monitor whose make wlroots names in full keeps the id the other back ends give it
  hwdata
  # Qt tray back end (widgets, D-Bus, sound, SVG drawings; Qt's Wayland platform for Wayland
  # sessions and the KDE tests)
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-wayland
  # Qt's platform interface, through which the tray sees that Qt's own Wayland connection broke
  qt6-base-private-dev
  # ICE, for outliving a lost session manager
  libice-dev
  # the command line: asking the running tray over D-Bus, reading its JSON answer
  libdbus-1-dev nlohmann-json3-dev
  # GNOME display back end (sd-bus)
  libsystemd-dev
  # KDE Plasma and wlroots back ends (Wayland client, KDE's protocol XML; wlr-output-management's
  # XML comes only with the Rust package)
  libwayland-dev plasma-wayland-protocols wayland-protocols librust-wayland-protocols-dev
  # the desktop test tools: clicks and keys (XTest), the stand-in session manager
  libxtst-dev libxcb1-dev libsm-dev
)
# The private virtual desktop of the run command and the x11/e2e tests.
x_desktop=(
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils
  dbus dbus-x11 trayer imagemagick
)
# Private GNOME display servers: Mutter nested on Xvfb or headless, PipeWire and gst-launch for
# monitors plugged at run time, gdbus.
gnome=(
  mutter xvfb pipewire pipewire-bin wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
  python3-gi libglib2.0-bin
)
# What the package's build needs beyond the program's (its Build-Depends).
package=(debhelper dpkg-dev appstream desktop-file-utils)
# The rest of the tests.
tests=(
  # clang-format formats the C++ with the project's .clang-format
  clang-format
  # real panels as tray hosts for the hosts tests
  xfce4-panel xfwm4 lxqt-panel lxqt-themes librsvg2-common
  # KDE Plasma (plasmashell on kwin_x11, Breeze and Breeze Dark), Cinnamon (its tray needs
  # the separate StatusNotifier watcher) and MATE's panel as tray hosts
  plasma-workspace kwin-x11 breeze cinnamon xapp-sn-watcher mate-panel
  # waybar on sway as a tray host: screenshots with grim, clicks on sway-on-Xvfb with xdotool
  waybar grim xdotool
  # GNOME Shell (headless) with its AppIndicator extension as a tray host
  gnome-shell gnome-shell-extension-appindicator
  # i3 with i3bar's XEmbed tray, and Budgie's panel (XEmbed only; its plugin loader wants the
  # Budgie and libpeas typelibs) as tray hosts for the hosts tests
  i3-wm budgie-core gir1.2-budgie-1.0 gir1.2-peas-1.0
  # the KDE tests: the test compositor (libwayland-server comes with libwayland-dev), a
  # private KWin, kscreen-doctor, Qt 5's Wayland platform for it
  kwin-wayland libkf5screen-bin qtwayland5
  # Plasma's Wayland session as a tray host: plasmashell with its desktop shell, kded5's watcher
  # and the activity manager
  plasma-desktop plasma-workspace kactivitymanagerd
  # the wlroots tests' private sway rigs (on Xvfb too)
  sway jq
  # a second wlroots compositor for the wlroots tests (phoc, headless or on Xvfb), read with
  # wlr-randr
  phoc wlr-randr
  # fuzzing and sanitizers
  clang libclang-rt-14-dev llvm
  # the package's checks; piuparts and debootstrap for the clean Debian 12 (scripts/piuparts.sh)
  lintian appstream-compose piuparts debootstrap
  # a German locale, to prove that numbers are written the same whatever the locale
  locales
)

german_locale=0
case $job in
  run) packages=("${build[@]}" "${x_desktop[@]}") ;;
  run-gnome) packages=("${build[@]}" "${gnome[@]}") ;;
  package) packages=("${build[@]}" "${package[@]}") ;;
  test)
    packages=("${build[@]}" "${x_desktop[@]}" "${gnome[@]}" "${package[@]}" "${tests[@]}")
    german_locale=1
    ;;
  *)
    echo "usage: scripts/install-deps.sh [run|run-gnome|package|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
locale_missing=0
if [ "$german_locale" -eq 1 ] && ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  locale_missing=1
fi
[ ${#missing[@]} -gt 0 ] || [ "$locale_missing" -eq 1 ] || exit 0
packages_text="${#missing[@]} packages"
[ ${#missing[@]} -ne 1 ] || packages_text="1 package"

# Installing needs root: run again through sudo, or say what a root user has to do.
if [ "$(id -u)" -ne 0 ]; then
  what=$packages_text
  [ "$locale_missing" -eq 0 ] || what="$what and the de_DE.UTF-8 locale"
  if command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: installing $what for the $job job through sudo" >&2
    exec sudo "$0" "$@"
  fi
  echo "install-deps.sh: the $job job needs $what, and installing needs root or sudo." >&2
  if [ ${#missing[@]} -gt 0 ]; then
    echo "As root, run:  apt-get install --no-install-recommends ${missing[*]}" >&2
  fi
  if [ "$locale_missing" -eq 1 ]; then
    echo "and enable de_DE.UTF-8 in /etc/locale.gen, then run locale-gen" >&2
  fi
  exit 1
fi

# apt-get update takes no lock timeout: while another apt run holds the package lists it is
# tried again, for ten minutes at most.
update_lists() {
  local tries=0 output
  while :; do
    output=$(apt-get update 2>&1) && { echo "$output"; return 0; }
    echo "$output"
    [[ $output == *"Could not get lock"* ]] && [ "$tries" -lt 60 ] || return 1
    tries=$((tries + 1))
    sleep 10
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  log=$(mktemp "${TMPDIR:-/tmp}/qoz-var-apt.XXXXXX.log")
  chmod 644 "$log"
  echo "install-deps.sh: installing $packages_text for the $job job; apt's output goes to $log"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (an unattended upgrade, say) may hold the dpkg lock for a while: wait for it.
  if ! { update_lists &&
    apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "install-deps.sh: apt-get failed; the whole log is $log" >&2
    exit 1
  fi
fi

if [ "$locale_missing" -eq 1 ]; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
