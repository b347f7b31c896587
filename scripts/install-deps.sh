#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Qoz-Var needs.
# Runs as root on Debian 12 (through sudo when started as a user); safe to run again (apt-get
# skips what is present).
set -euo pipefail

packages=(
  # build and unit tests; clang-format formats the C++ with the project's .clang-format
  build-essential cmake ninja-build pkg-config clang-format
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
  # GNOME display back end (sd-bus) and its private GNOME display servers for the gnome tests:
  # Mutter nested on Xvfb or headless, PipeWire and gst-launch for monitors plugged at run
  # time, gdbus
  libsystemd-dev mutter xvfb pipewire pipewire-bin wireplumber gstreamer1.0-pipewire
  gstreamer1.0-tools python3-gi libglib2.0-bin
  # private virtual desktop for the run command and the x11/e2e tests
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils
  dbus dbus-x11 trayer imagemagick libxtst-dev libxcb1-dev libsm-dev
  # real panels as tray hosts for the hosts tests
  xfce4-panel xfwm4 lxqt-panel lxqt-themes librsvg2-common
  # waybar on sway as a tray host: screenshots with grim, clicks on sway-on-Xvfb with xdotool
  waybar grim xdotool
  # GNOME Shell (headless) with its AppIndicator extension as a tray host
  gnome-shell gnome-shell-extension-appindicator
  # KDE Plasma back end (Wayland client, KDE's protocol XML) and its tests: the test
  # compositor (libwayland-server), a private KWin, kscreen-doctor, Qt's Wayland platforms
  libwayland-dev plasma-wayland-protocols kwin-wayland libkf5screen-bin qtwayland5
  # wlroots back end (wlr-output-management's XML comes only with the Rust package) and its
  # private sway rigs (on Xvfb too)
  wayland-protocols librust-wayland-protocols-dev sway jq
  # a second wlroots compositor for the wlroots tests (phoc, headless or on Xvfb), read with
  # wlr-randr
  phoc wlr-randr
  # fuzzing and sanitizers
  clang libclang-rt-14-dev llvm
  # the Debian package and its checks: build, lintian, desktop entry and AppStream metadata
  debhelper dpkg-dev lintian desktop-file-utils appstream appstream-compose
  # a German locale, to prove that numbers are written the same whatever the locale
  locales
)

# apt-get needs root: run again through sudo.
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
