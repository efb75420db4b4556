#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building, running and testing Vorelt need, when missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libqt6svg6
    libx11-dev libxrandr-dev libxext-dev libwayland-dev
    liblhasa-dev libjpeg-dev
    # build: the manual pages (docs/man), from scdoc sources
    scdoc
    # package: the Debian package, its checks (scripts/package-check.sh)
    debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils
    # run: a Japanese font, the desktop helpers the wallpaper backends talk to
    fonts-ipafont-gothic libglib2.0-bin gsettings-desktop-schemas dbus
    # run: Qt's own dialogs and buttons in Japanese (qtbase_ja.qm)
    qt6-translations-l10n
    # run: Qt's Wayland platform plugin, for the windows in a Wayland session
    qt6-wayland
    # test: virtual X server, tray host, input and screen tools, LHA tools, the fuzzer
    xvfb trayer xdotool x11-apps imagemagick lhasa clang libclang-rt-14-dev xauth
    # test: a real window manager, for the placement of framed windows
    openbox
    # test: the Cinnamon and MATE wallpaper schemas, a JavaScript engine for the Plasma script
    cinnamon-desktop-data mate-desktop-common nodejs
    # test: real desktop components (XFCE on a private bus, sway headless), several monitors
    xfdesktop4 xfconf dbus-x11 sway swaybg grim x11-xserver-utils
    # test: a StatusNotifierItem watcher on a private session bus, for the tray over D-Bus
    python3-dbus python3-gi
    # benchmark: the established tools to compare with (wallpaper application, thumbnails)
    feh time libjpeg-turbo-progs libvips-tools
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
