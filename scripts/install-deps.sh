#!/usr/bin/env bash
# Installs what building, testing and running the tools needs on Debian 12.
set -euo pipefail

# qt6-translations-l10n: German texts of Qt's standard dialogs; fonts-dejavu-core:
# a proportional default face for them on a minimal system; clang and
# libclang-rt-14-dev: the fuzz targets (libFuzzer); dpkg-dev, desktop-file-utils,
# appstream, shared-mime-info, libxml2-utils, lintian and file: building and
# checking the Debian package; xvfb, openbox, xdotool and x11-utils: the tests
# with real input under a window manager; xauth: xvfb-run (the demo without a
# desktop, the screenshots), which xvfb only recommends; poppler-utils: pdftotext for the site
# documentation's tests.
packages=(build-essential cmake ninja-build qt6-base-dev qt6-serialport-dev
          libqt6serialport6 qt6-translations-l10n fonts-liberation2 fonts-dejavu-core
          clang libclang-rt-14-dev dpkg-dev desktop-file-utils appstream shared-mime-info
          libxml2-utils lintian file
          xvfb xauth openbox xdotool x11-utils poppler-utils)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install as root: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
# sudo starts apt-get with a clean environment: the setting goes through env so
# that debconf asks nothing and does not fall back from one front end to the next.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
